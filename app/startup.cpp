// The start-up sequence: single instance, program directory, configuration,
// main window, port, check timer, answer thread, log and banner.
#include "app/startup.h"

#include <cstring>

#include "app/extra_lines.h"
#include "app/program.h"
#include "platform/files.h"

namespace brenko {

namespace {

const char kStars[] = "***************************************************";
static_assert(sizeof kStars == 52, "a line of 51 asterisks");
const char kWelcome[] = "Welcome to the Brenko Terminal";

bool SettleProgramDirectory(Shell& shell, Configuration& config) {
  char dir[sizeof config.programDir] = {};
  if (!shell.ProgramDirectory(dir, sizeof dir)) return false;
  std::memcpy(config.programDir, dir, sizeof dir);
  ChangeDirectory(dir);  // a failure is not reported
  return true;
}

// The load's verdict as a problem for the shell to weigh; true to go on.
bool Loaded(Shell& shell, const Configuration& config, LoadResult result) {
  switch (result) {
    case LoadResult::Unreadable: return shell.GoesOnDespite(StartProblem::ConfigUnreadable, config);
    case LoadResult::Damaged: return shell.GoesOnDespite(StartProblem::ConfigDamaged, config);
    case LoadResult::Loaded:
    case LoadResult::Empty: break;
  }
  return true;
}

void OpenPort(Program& program) {
  const SettingsBlock& settings = program.config.settings;
  // A damaged file may leave the port name without its zero.
  char portName[sizeof settings.portName + 1] = {};
  std::memcpy(portName, settings.portName, sizeof settings.portName);
  if (!program.link.OpenPort(portName, settings.commConfig))
    program.frontEnd.ErrorBox("Error open port", "error", true);
}

void OpenLogIfAsked(Program& program) {
  if (program.config.settings.keepLog && !program.link.OpenLog())
    program.frontEnd.ErrorBox("Error create Log file", "error", true);
}

void WriteBanner(Shell& shell, Program& program) {
  char date[100] = {};
  shell.FormatBannerDate(date, sizeof date);
  ModemLink& link = program.link;
  link.LogLine(kStars);
  link.LogLine(date);
  program.scheduler.ShowStatus(date);
  link.LogLine(kStars);
  program.scheduler.ShowStatus(kWelcome);
  link.LogLine(kWelcome);
}

}  // namespace

StartOutcome StartUp(Shell& shell, Program& program) {
  Configuration& config = program.config;
  if (shell.AnotherCopyRuns()) return StartOutcome::AnotherCopy;
  if (!SettleProgramDirectory(shell, config) &&
      !shell.GoesOnDespite(StartProblem::NoProgramDirectory, config))
    return StartOutcome::Ended;
  program.link.SetProgramDirectory(config.programDir);
  if (!Loaded(shell, config, LoadUnderLock(config, program.ConfigErrors())))
    return StartOutcome::Ended;
  if (!shell.CreateMainWindow()) return StartOutcome::Ended;
  OpenPort(program);
  OpenExtraLines(program);
  shell.StartCheckTimer(config.settings.checkInterval);
  program.scheduler.StartAnswerThread();
  program.scheduler.StartTcpListener();
  OpenLogIfAsked(program);
  WriteBanner(shell, program);
  shell.ShowMainWindow(config.settings.hideToTray != 0);
  return StartOutcome::Running;
}

}  // namespace brenko
