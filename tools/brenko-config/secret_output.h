// Standard output when it carries a secret (pair export): a file it goes to
// is made its owner's alone; a terminal is refused, so the key is not left
// on a screen or in its scrollback.
#pragma once
#include <string>

namespace brenko {

// File: a file now its owner's alone; Other: a pipe, a device, or a file
// whose rights could not be restricted.
enum class SecretOutput { File, Terminal, Other };
// What standard output is, and, for a file, restricts it to its owner
// (POSIX mode 0600; on Windows a protected DACL for the current user only).
SecretOutput PrepareSecretOutput();
// Writes the bytes as they are (no line-end or encoding change).
bool WriteSecretOutput(const std::string& bytes);

}  // namespace brenko
