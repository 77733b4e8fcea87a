// modemsim: Hayes modems on pseudo-terminals joined by a simulated exchange.
// Prints READY once every symlink exists; SIGINT or SIGTERM removes them and
// ends it.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/modemsim/modemsim.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  modemsim::Config config;
  std::string error;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("%s", modemsim::Usage().c_str());
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("modemsim %s\n", BRENKO_VERSION);
    return 0;
  }
  if (args.empty() || !modemsim::ParseArguments(args, config, error)) {
    std::fprintf(stderr, "modemsim: %s\n%s", error.empty() ? "no arguments" : error.c_str(),
                 modemsim::Usage().c_str());
    return 2;
  }
  // Block the stop signals before the exchange thread starts, so that it
  // inherits the mask and only sigwait below ever receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  modemsim::Simulator simulator(config);
  if (!simulator.Start(&error)) {
    std::fprintf(stderr, "modemsim: %s\n", error.c_str());
    return 1;
  }
  std::printf("READY\n");
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  simulator.Stop();
  return 0;
}
