// The AT command line: finding it in what was typed, splitting it into
// commands, and reading a dial string.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modemsim {

struct AtCommand {
  std::string name;      // "E", "&F", "S", "D", ...
  int number = -1;       // the digits after the letter; -1 when none
  bool assign = false;   // Sn=value
  bool query = false;    // Sn?
  int value = 0;
  std::string dial;      // D: the rest of the line
};

// What follows the first "AT" (either case) of a typed line; nothing when the
// line holds no "AT", which a modem passes over in silence.
std::optional<std::string> CommandBody(std::string_view typed);

// Splits a command body into its commands; nullopt on a syntax error.
std::optional<std::vector<AtCommand>> ParseCommands(std::string_view body);

// The number a dial string calls: its digits and tone keys, with the tone,
// pulse, pause and separator characters left out. nullopt when the string
// holds anything else or no number at all.
std::optional<std::string> DialNumber(std::string_view dial);

}  // namespace modemsim
