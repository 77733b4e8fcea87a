// Parsing of AT command lines, tolerant the way Hayes modems are: spaces are
// ignored, letters may be either case, digits after a command are optional.
#include "tools/modemsim/at_command.h"

#include <cctype>

namespace modemsim {
namespace {

// The cast is needed because toupper is undefined for negative char values.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a command line from left to right. It keeps a view and no copy, so the text must outlive
// it.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  void SkipSpaces() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool AtEnd() {
    SkipSpaces();
    return pos_ >= text_.size();
  }
  // Has no bounds check: call it only after AtEnd has returned false, which also leaves the
  // position on a non-space character.
  char Take() { return text_[pos_++]; }
  bool TakeIf(char c) {
    SkipSpaces();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Up to 3 digits, as S-register numbers and values have; -1 when none,
  // -2 when there are more (a modem's number parser rejects those).
  int Number() {
    SkipSpaces();
    // Starting at -1 keeps "no digits" apart from a typed 0, as in "H" and "H0".
    int value = -1, digits = 0;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) {
      value = (value < 0 ? 0 : value * 10) + (text_[pos_++] - '0');
      if (++digits > 3) return -2;
    }
    return value;
  }
  std::string Rest() {
    std::string rest(text_.substr(pos_));
    pos_ = text_.size();
    return rest;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

// The first "AT" anywhere counts, and whatever stands before it is dropped. A bare "AT" gives an
// empty body, not nullopt.
std::optional<std::string> CommandBody(std::string_view typed) {
  for (size_t i = 0; i + 1 < typed.size(); ++i) {
    if (Upper(typed[i]) == 'A' && Upper(typed[i + 1]) == 'T') return std::string(typed.substr(i + 2));
  }
  return std::nullopt;
}

// One bad command refuses the whole line, including the commands already parsed. An empty body
// gives an empty list.
std::optional<std::vector<AtCommand>> ParseCommands(std::string_view body) {
  std::vector<AtCommand> commands;
  Cursor in(body);
  while (!in.AtEnd()) {
    AtCommand command;
    char letter = Upper(in.Take());
    // Dialing takes the rest of the line untouched, so no command can follow it; DialNumber sorts
    // out the characters later.
    if (letter == 'D') {
      command.name = "D";
      command.dial = in.Rest();
      commands.push_back(command);
      break;
    }
    if (letter == '&') {
      if (in.AtEnd()) return std::nullopt;
      char second = Upper(in.Take());
      if (!std::isalpha(static_cast<unsigned char>(second))) return std::nullopt;
      command.name = std::string("&") + second;
    } else if (std::isalpha(static_cast<unsigned char>(letter))) {
      command.name = std::string(1, letter);
    } else {
      return std::nullopt;
    }
    command.number = in.Number();
    if (command.number == -2) return std::nullopt;
    // "S7=45" gives number 7 and value 45, and "S7?" a query. A bare "S7" is refused.
    if (letter == 'S') {
      if (command.number < 0) return std::nullopt;
      if (in.TakeIf('=')) {
        command.assign = true;
        command.value = in.Number();
        if (command.value < 0) return std::nullopt;  // "ATS0=" with no digits, or a sign
      } else if (in.TakeIf('?')) {
        command.query = true;
      } else {
        return std::nullopt;
      }
    }
    commands.push_back(command);
  }
  return commands;
}

// Keeps what can be dialed and drops modifiers and punctuation: "T 9,555-01" becomes "955501". Any
// other character refuses the whole text.
std::optional<std::string> DialNumber(std::string_view dial) {
  std::string number;
  for (char raw : dial) {
    char c = Upper(raw);
    if (IsDigit(c) || c == '*' || c == '#' || (c >= 'A' && c <= 'D')) {
      number += c;
    } else if (std::string_view("TPRW,@!; -()/.").find(c) == std::string_view::npos) {
      return std::nullopt;
    }
  }
  // Text made up of modifiers alone, such as "T,", holds no number.
  if (number.empty()) return std::nullopt;
  return number;
}

}  // namespace modemsim
