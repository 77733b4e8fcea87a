// Texts put into the status page: CP1251 in and out, with the characters
// HTML gives a meaning escaped, so a station named "<b>" or "A&B" reads as
// it is named and never as markup.
#pragma once
#include <cstdint>
#include <string>

namespace brenko {

std::string HtmlEscaped(const std::string& text);

// "1 234 567": digits grouped by three with a narrow space that never breaks.
std::string GroupedNumber(int64_t n);

}  // namespace brenko
