// The headless program's command line: what it asks for, or what is wrong
// with it, in the words getopt-style programs use.
#pragma once
#include <string>
#include <vector>

namespace brenko {

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  std::string dir;    // Run: the program directory named, empty for the default
  // Run: neither offer the extended transfer nor accept a caller's offer,
  // so every call uses the basic protocol (comparisons, a peer that
  // mishandles the offer).
  bool basicProtocol = false;
  std::string error;  // Error: what is wrong, without the program's name
};

// `args` are the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace brenko
