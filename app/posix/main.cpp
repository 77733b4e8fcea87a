// brenko-terminal: the headless program. Runs the start-up sequence in the
// program directory, then the check timer, until SIGINT or SIGTERM; under
// systemd it reports when it is ready and when it stops.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/posix/command_line.h"
#include "app/posix/console_front_end.h"
#include "app/posix/journal_stream.h"
#include "app/posix/posix_shell.h"
#include "app/posix/service_notify.h"
#include "app/program.h"
#include "app/reload.h"
#include "platform/posix/port_names.h"
#include "platform/posix/system_paths.h"
#include "platform/text.h"

using namespace brenko;

namespace {

void PrintUsage() {
  std::printf(
      "usage: brenko-terminal [--dir DIR] [--basic-protocol]\n"
      "  Exchanges files with the stations of DIR/config.bin over the modem.\n"
      "  DIR is the program directory (config.bin, term.log); default:\n"
      "  $XDG_DATA_HOME/brenko-terminal (~/.local/share/brenko-terminal), made\n"
      "  when missing. Configure it with brenko-config.\n"
      "  Ends on SIGINT or SIGTERM; SIGHUP reopens term.log and reads config.bin\n"
      "  again between calls.\n"
      "  --basic-protocol  every call in the basic transfer protocol: the\n"
      "                    extended one neither offered nor accepted\n"
      "  -h, --help        this text\n"
      "  --version         the program's version\n");
}

// Answers --help and --version, or refuses a bad command line; -1 when the
// program is to run.
int AnswerCommandLine(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Action::Run:
      return -1;
    case CommandLine::Action::Help:
      PrintUsage();
      return 0;
    case CommandLine::Action::Version:
      std::printf("brenko-terminal %s\n", BRENKO_VERSION);
      return 0;
    case CommandLine::Action::Error:
      break;
  }
  std::fprintf(stderr, "brenko-terminal: %s\nTry 'brenko-terminal --help' for more information.\n",
               line.error.c_str());
  return kExitUsage;
}

// The user's own data directory when no --dir is given, made when missing:
// never the program's own directory, which installed is a system one.
bool TakeDefaultDirectory(std::string& dir) {
  dir = DefaultProgramDirectory();
  if (dir.empty()) {
    std::fprintf(stderr, "brenko-terminal: neither XDG_DATA_HOME nor HOME names a directory: name the program"
                         " directory with --dir; not started\n");
    return false;
  }
  if (!MakeDirectoryPath(dir)) {
    std::fprintf(stderr, "brenko-terminal: the program directory %s cannot be made: %s; not started\n", dir.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}

// A line of the ports file that the lookup passes over leaves its port on
// the default device: said once at start, not left for the port to puzzle.
void ReportPortsFileLines(const std::string& dir, FrontEnd& frontEnd) {
  std::string programDir;
  if (!Utf8ToCp1251(dir, programDir)) return;  // start-up refuses such a directory
  for (const PortsFileProblem& p : PortsFileProblems(programDir.c_str())) {
    std::string text = p.path + " line " + std::to_string(p.line) + ": \"" + p.text +
                       "\" is not NAME=DEVICE and is passed over", cp;
    frontEnd.Journal(JournalLevel::Warning, Utf8ToCp1251(text, cp) ? cp : "the ports file has a line that is"
                                                                                  " not NAME=DEVICE");
  }
}

// Blocks the signals the main loop waits for in every thread: the stop
// signals and SIGHUP (reload).
sigset_t LoopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

// Runs the check timer until a stop signal arrives, and returns it. An
// interval of 0 ticks every 10 ms, the shortest period the Windows timer
// gives. A reload asked for during a call waits for the call's end
// (checked at every tick, and at least once a second).
int RunCheckTimer(const sigset_t& signals, int seconds, Program& program) {
  long ms = seconds > 0 ? seconds * 1000L : 10;
  bool reloadAsked = false;
  for (;;) {
    long waitMs = reloadAsked ? std::min(ms, 1000L) : ms;
    timespec wait{waitMs / 1000, (waitMs % 1000) * 1000000L};
    int sig = sigtimedwait(&signals, nullptr, &wait);
    if (sig == SIGINT || sig == SIGTERM) return sig;
    if (sig == SIGHUP) reloadAsked = true;
    if (reloadAsked && ReloadBetweenCalls(program)) reloadAsked = false;
    if (sig != SIGHUP) program.scheduler.OnCheckTimer();
  }
}

void LogStop(int sig, Program& program) {
  std::string text = std::string("Остановка по сигналу ") + (sig == SIGINT ? "SIGINT" : "SIGTERM");
  program.link.LogLine(text.c_str());
  program.scheduler.ShowStatus(text.c_str());
  program.frontEnd.Journal(JournalLevel::Info, std::string("stopped by ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (int status = AnswerCommandLine(line); status >= 0) return status;
  sigset_t signals = LoopSignals();
  signal(SIGPIPE, SIG_IGN);

  auto frontEnd = std::make_unique<ConsoleFrontEnd>(StandardErrorIsJournal());
  auto link = std::make_unique<ModemLink>();
  link->offer.extended = !line.basicProtocol;
  auto program = std::make_unique<Program>(*link, *frontEnd);
  program->scheduler.KeepPortOpen(true);
  if (line.dir.empty() && !TakeDefaultDirectory(line.dir)) return kExitNoInput;
  PosixShell shell(line.dir);
  ReportPortsFileLines(line.dir, *frontEnd);
  // A start that ends has started no worker: all goes with it.
  switch (StartUp(shell, *program)) {
    case StartOutcome::Running: break;
    case StartOutcome::AnotherCopy:
      std::fprintf(stderr, "brenko-terminal: another copy already runs on %s\n", shell.directory().c_str());
      return kExitAnotherCopy;
    case StartOutcome::Ended: return shell.exitStatus();
  }
  // From here the workers use them until the process ends.
  frontEnd.release();
  link.release();
  Program& running = *program.release();
  NotifyServiceReady();

  int sig = RunCheckTimer(signals, shell.checkSeconds(), running);
  // Workers are not joined: a block being received is let into its file
  // first, and the next call resumes the file from what it holds. Leave
  // without static destructors, which could pull the link from under a
  // worker.
  NotifyServiceStopping();
  running.link.StopStoring();
  for (auto& extra : running.extraLinks) extra->StopStoring();
  running.scheduler.JournalStopped();
  // _exit closes the device without its destructor: the next start must
  // still be able to open it.
  running.link.LetPortGo();
  for (auto& extra : running.extraLinks) extra->LetPortGo();
  LogStop(sig, running);
  std::fflush(stdout);
  _exit(0);
}
