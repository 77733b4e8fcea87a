// Names that arrive in a file header: what the receiver takes from them and
// which it refuses; and the numbered names of a file whose name is taken.
#pragma once
#include <string>

namespace brenko {

// The longest inbox path the receiver builds (a 256-byte buffer with its NUL).
inline constexpr size_t kMaxInboxPath = 255;

// The name without its directory part (everything up to the last backslash,
// slash or colon).
std::string BareName(const std::string& text);
// False for a name no inbox may hold: empty, "." or "..", control characters
// or the byte CP1251 leaves without a character, a trailing dot or space, or
// a Windows device name with or without extension.
bool IsAcceptableName(const std::string& name);
// "name (n).ext" for "name.ext"; "name (n)" for a name without extension.
std::string NumberedName(const std::string& name, int n);
// The text with control characters shown as '?', so that one log entry
// stays one line.
std::string PrintableText(const std::string& text);

}  // namespace brenko
