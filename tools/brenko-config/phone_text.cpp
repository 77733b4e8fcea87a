/*
 * Finds the first character of a phone number that is not in a fixed list of dialable ones, and
 * describes that list in words.
 */
#include "tools/brenko-config/phone_text.h"

#include <cstring>

namespace brenko {

namespace {

constexpr char kDialable[] = "0123456789*#+,;!@WwPpTt -.()";

}  // namespace

char FirstUndialable(const char* phone) {
  // The loop ends before the closing zero, which strchr would otherwise find in the list.
  for (const char* p = phone; *p; ++p)
    if (!std::strchr(kDialable, *p)) return *p;
  return 0;
}

std::string DialableCharacters() {
  return "digits, * # +, the modifiers , ; ! @ W P T, and spaces, dashes, dots and brackets";
}

}  // namespace brenko
