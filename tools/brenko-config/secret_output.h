// Standard output when it carries a secret (pair export): a file it goes to
// is made its owner's alone; a terminal is refused, so the key is not left
// on a screen or in its scrollback.
#pragma once
#include <string>

namespace brenko {

enum class SecretOutput { File, Terminal, Other };
// What standard output is, and, for a file, restricts it to its owner
// (POSIX mode 0600; on Windows the file keeps the directory's rights).
SecretOutput PrepareSecretOutput();
// Writes the bytes as they are (no line-end or encoding change).
bool WriteSecretOutput(const std::string& bytes);

}  // namespace brenko
