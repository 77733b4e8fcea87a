#include "app/posix/command_line.h"

namespace brenko {

namespace {

CommandLine Failed(const std::string& error) {
  CommandLine line;
  line.action = CommandLine::Action::Error;
  line.error = error;
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") return Failed("unexpected argument '" + arg + "'");
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      line.action = CommandLine::Action::Help;
      return line;
    } else if (arg == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    } else if (arg == "--basic-protocol") {
      line.basicProtocol = true;
    } else if (arg == "--dir" || arg.rfind("--dir=", 0) == 0) {
      // An empty directory would quietly mean the program's own one: a
      // unit file with an unset variable must not run there.
      bool attached = arg.size() > 5;
      if (!attached && i + 1 >= args.size()) return Failed("option --dir needs a value");
      line.dir = attached ? arg.substr(6) : args[++i];
      if (line.dir.empty()) return Failed("option --dir needs a value");
    } else {
      return Failed("unrecognized option '" + arg + "'");
    }
  }
  return line;
}

}  // namespace brenko
