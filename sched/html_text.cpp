/*
 * Prepares text and numbers for the status page; the separator GroupedNumber puts in is itself an
 * HTML entity, so its result must not go through HtmlEscaped afterwards.
 */
#include "sched/html_text.h"

namespace brenko {

std::string HtmlEscaped(const std::string& text) {
  static const char* const kEntities[][2] = {
      {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"'", "&#39;"}};
  std::string out;
  for (char c : text) {
    const char* entity = nullptr;
    for (const auto& e : kEntities)
      if (c == e[0][0]) entity = e[1];
    if (entity)
      out += entity;
    else
      out += c;
  }
  return out;
}

std::string GroupedNumber(int64_t n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out = n < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits still to come: for 1234567 these are 6 at i = 1 and 3 at i = 4, giving 1
    // 234 567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "&#8239;";
    out += digits[i];
  }
  return out;
}

}  // namespace brenko
