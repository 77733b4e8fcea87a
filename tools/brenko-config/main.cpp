// brenko-config: edits config.bin and the key from the command line. This
// file only reads the global options and hands over to the command.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/default_directory.h"
#include "tools/brenko-config/program_file.h"
#include "tools/brenko-config/terminal_text.h"
#include "tools/brenko-config/tool_session.h"
#include "tools/brenko-config/usage.h"

using namespace brenko;

namespace {

// A command line getopt-style programs would refuse, refused in their words.
int BadOption(const std::string& problem) {
  return Fail(kExitBadInput, problem + "\nTry 'brenko-config --help' for more information.");
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    std::string text;
    if (!FromTerminal(argv[i], text)) {
      return Fail(kExitBadInput, std::string("argument ") + std::to_string(i) + " has characters CP1251 lacks");
    }
    args.push_back(text);
  }

  std::string dir;
  bool dirGiven = false;
  size_t next = 0;
  for (; next < args.size() && args[next].size() > 1 && args[next][0] == '-'; ++next) {
    const std::string& option = args[next];
    if (option == "--help" || option == "-h") {
      PrintUsage(stdout);
      return kExitOk;
    }
    if (option == "--version") {
      std::printf("brenko-config %s\n", BRENKO_VERSION);
      return kExitOk;
    }
    if (option == "--dir" || option.rfind("--dir=", 0) == 0) {
      bool attached = option.size() > 5;
      if (!attached && next + 1 == args.size()) return BadOption("option --dir needs a value");
      dir = attached ? option.substr(6) : args[++next];
      if (dir.empty()) return BadOption("option --dir needs a value");
      dirGiven = true;
    } else {
      return BadOption("unrecognized option '" + option + "'");
    }
  }
  if (next == args.size()) {
    PrintUsage(stderr);
    return kExitBadInput;
  }
  const Command* command = FindCommand(args[next]);
  if (!command) return Fail(kExitBadInput, "unknown command \"" + args[next] + "\" (see --help)");
  if (!dirGiven && !DefaultDirectory(dir)) return kExitFileError;
  // An administrator who forgets --dir edits a directory no service reads.
  if (!dirGiven && ServiceUnitInstalled())
    Fail(0, "note: no --dir given: this is " + dir + ", not the service's directory (--dir /var/lib/brenko-terminal)");
  ToolSession session(dir);
  return command->run(session, Arguments(args.begin() + long(next) + 1, args.end()));
}
