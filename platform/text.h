// CP1251 <-> UTF-8, used only at the system's edge (paths, console, tool input).
#pragma once
#include <string>

namespace brenko {

std::string Cp1251ToUtf8(const std::string& text);
// False when `text` is not valid UTF-8 or holds a character CP1251 lacks.
bool Utf8ToCp1251(const std::string& text, std::string& out);

}  // namespace brenko
