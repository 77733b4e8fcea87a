// brenko-config: edits config.bin and the key from the command line. This
// file only reads the global options and hands over to the command.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#ifndef _WIN32
#include <cerrno>

#include "platform/posix/system_paths.h"
#include "platform/text.h"
#endif
#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/program_file.h"
#include "tools/brenko-config/terminal_text.h"
#include "tools/brenko-config/tool_session.h"
#include "tools/brenko-config/usage.h"

using namespace brenko;

namespace {

#ifndef _WIN32
// As the Linux program's: the user's data directory, made when missing, and
// never the tool's own directory (installed, /usr/bin).
bool DefaultDirectory(std::string& dir) {
  std::string system = DefaultProgramDirectory();
  if (system.empty()) {
    Fail(0, "neither XDG_DATA_HOME nor HOME names a directory: name the program directory with --dir");
    return false;
  }
  if (!Utf8ToCp1251(system, dir)) {
    Fail(0, "the default directory has characters CP1251 lacks: name the program directory with --dir");
    return false;
  }
  if (!MakeDirectoryPath(system)) {
    Fail(0, "cannot make the default directory " + dir + ": " + std::strerror(errno) + "; name one with --dir");
    return false;
  }
  return true;
}
#else
// The directory of the tool's own file, as the program finds its own.
bool DefaultDirectory(std::string& dir) {
  char path[1024];
  dir = ProgramFilePath(path, sizeof path) ? path : "";
  size_t cut = dir.find_last_of(kPathSeparator);
  if (cut == std::string::npos) {
    Fail(0, "cannot find the directory of brenko-config; name one with --dir");
    return false;
  }
  dir.resize(cut);
  if (dir.empty() || (dir.size() == 2 && dir[1] == ':')) dir += kPathSeparator;  // a root keeps it
  return true;
}
#endif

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
