// The three programs' command lines as getopt-style programs have them:
// --version and -h answered on standard output with status 0, a bad option
// refused on standard error with status 2 before anything is started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenko_config_run.h"

namespace {

// One run of a program and what it has to answer. The three expectations differ in strictness:
// exitCode must match exactly, out only has to be how standard output begins, and err has to be
// the whole first line of standard error.
struct Case {
  const char* program;
  std::vector<std::string> args;
  int exitCode;
  std::string out;  // the start of standard output
  std::string err;  // the first line of standard error
};

// Text without a newline comes back whole, since find then gives npos, so an empty standard error
// yields an empty line and matches an empty err.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(ProgramOptions, AreAnsweredOrRefusedAsGetoptWould) {
  const std::string version = BRENKO_VERSION;
  const char* terminal = BRENKO_TERMINAL_PATH;
  const char* config = BRENKO_CONFIG_PATH;
  const char* modemsim = MODEMSIM_PATH;
  // Several rows pin the edges of the parsing. An empty value counts as a missing one in both
  // spellings, `--dir=` and `--dir ''`. A shortened name such as `--basic` is refused, although
  // getopt_long itself accepts an unambiguous abbreviation.
  const Case cases[] = {
      {terminal, {"--version"}, 0, "brenko-terminal " + version + "\n", ""},
      {terminal, {"--dir", "/nowhere", "--version"}, 0, "brenko-terminal " + version + "\n", ""},
      {terminal, {"--basic-protocol", "--version"}, 0, "brenko-terminal " + version + "\n", ""},
      {terminal, {"-h"}, 0, "usage: brenko-terminal [--dir DIR] [--basic-protocol]\n", ""},
      {terminal, {"--help"}, 0, "usage: brenko-terminal [--dir DIR] [--basic-protocol]\n", ""},
      {terminal, {"--dir"}, 2, "", "brenko-terminal: option --dir needs a value"},
      {terminal, {"--dir="}, 2, "", "brenko-terminal: option --dir needs a value"},
      {terminal, {"--dir", ""}, 2, "", "brenko-terminal: option --dir needs a value"},
      {terminal, {"--x"}, 2, "", "brenko-terminal: unrecognized option '--x'"},
      {terminal, {"--basic-protocol=1"}, 2, "", "brenko-terminal: unrecognized option '--basic-protocol=1'"},
      {terminal, {"--basic"}, 2, "", "brenko-terminal: unrecognized option '--basic'"},
      {terminal, {"--dir=/tmp", "-v"}, 2, "", "brenko-terminal: unrecognized option '-v'"},
      {terminal, {"/tmp"}, 2, "", "brenko-terminal: unexpected argument '/tmp'"},
      {config, {"--version"}, 0, "brenko-config " + version + "\n", ""},
      {config, {"-h"}, 0, "Usage: brenko-config [--dir DIR] COMMAND", ""},
      {config, {"--dir"}, 2, "", "brenko-config: option --dir needs a value"},
      {config, {"--dir=", "show"}, 2, "", "brenko-config: option --dir needs a value"},
      {config, {"--x", "show"}, 2, "", "brenko-config: unrecognized option '--x'"},
      {config, {"-q", "show"}, 2, "", "brenko-config: unrecognized option '-q'"},
      {modemsim, {"--version"}, 0, "modemsim " + version + "\n", ""},
      {modemsim, {"-h"}, 0, "usage: modemsim --modem", ""},
      {modemsim, {"--modem"}, 2, "", "modemsim: option --modem needs a value"},
      {modemsim, {"--modem", "/tmp/m=1", "--x", "1"}, 2, "", "modemsim: unrecognized option '--x'"},
  };
  TempDir home;
  for (const Case& c : cases) {
    // Each argument is quoted in the trace so that an empty one stays visible: `--dir ''` reads
    // differently from a bare `--dir`.
    std::string shown = c.program;
    for (const std::string& a : c.args) shown += " '" + a + "'";
    SCOPED_TRACE(shown);
    ToolRun run = RunProgram(c.program, c.args, home.path);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
    // The prefix comparison above passes for any output when out is empty, so a refused command
    // line needs this separate check that nothing was printed.
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "");
    }
    // Only the first line is compared, so a program may add further lines after its message
    // without failing the row.
    EXPECT_EQ(FirstLine(run.err), c.err);
  }
}

}  // namespace
