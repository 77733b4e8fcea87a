// The start-up sequence: single instance, program directory, configuration,
// main window, port, check timer, answer thread, log and banner.
#include "app/startup.h"

#include <cstring>

#include "app/program.h"
#include "platform/files.h"

namespace brenko {

namespace {

const char kStars[] = "***************************************************";
static_assert(sizeof kStars == 52, "a line of 51 asterisks");
const char kWelcome[] = "Welcome to the Brenko Terminal";

void SettleProgramDirectory(Shell& shell, Configuration& config) {
  char dir[sizeof config.programDir] = {};
  if (!shell.ProgramDirectory(dir, sizeof dir)) return;
  std::memcpy(config.programDir, dir, sizeof dir);
  ChangeDirectory(dir);  // a failure is not reported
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

bool StartUp(Shell& shell, Program& program) {
  Configuration& config = program.config;
  if (shell.AnotherCopyRuns()) return false;
  SettleProgramDirectory(shell, config);
  program.link.SetLogDirectory(config.programDir);
  LoadConfiguration(config, program.ConfigErrors());
  if (!shell.CreateMainWindow()) return false;
  OpenPort(program);
  shell.StartCheckTimer(config.settings.checkInterval);
  program.scheduler.StartAnswerThread();
  OpenLogIfAsked(program);
  WriteBanner(shell, program);
  shell.ShowMainWindow(config.settings.hideToTray != 0);
  return true;
}

}  // namespace brenko
