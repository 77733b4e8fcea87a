// The start-up sequence: single instance, program directory, configuration,
// main window, port, check timer, answer thread, log and banner.
#include "app/startup.h"

#include <cstring>

#include "app/app_state.h"
#include "app/front_end.h"
#include "app/status_log.h"
#include "config/configuration.h"
#include "link/modem_link.h"
#include "platform/files.h"
#include "sched/threads.h"

namespace {

const char kStars[] = "***************************************************";
static_assert(sizeof kStars == 52, "a line of 51 asterisks");
const char kWelcome[] = "Welcome to the Brenko Terminal";

void SettleProgramDirectory(Shell& shell) {
  char dir[sizeof app.programDir] = {};
  if (!shell.ProgramDirectory(dir, sizeof dir)) return;
  std::memcpy(app.programDir, dir, sizeof dir);
  ChangeDirectory(dir);  // a failure is not reported
}

void OpenPort() {
  // A damaged file may leave the port name without its zero.
  char portName[sizeof app.settings.portName + 1] = {};
  std::memcpy(portName, app.settings.portName, sizeof app.settings.portName);
  if (!app.link->OpenPort(portName, app.settings.commConfig))
    app.frontEnd->ErrorBox("Error open port", "error", true);
}

void OpenLogIfAsked() {
  if (app.settings.keepLog && !app.link->OpenLog())
    app.frontEnd->ErrorBox("Error create Log file", "error", true);
}

void WriteBanner(Shell& shell) {
  char date[100] = {};
  shell.FormatBannerDate(date, sizeof date);
  app.link->LogLine(kStars);
  app.link->LogLine(date);
  ShowStatus(date);
  app.link->LogLine(kStars);
  ShowStatus(kWelcome);
  app.link->LogLine(kWelcome);
}

}  // namespace

bool StartUp(Shell& shell) {
  if (shell.AnotherCopyRuns()) return false;
  SettleProgramDirectory(shell);
  app.link->SetLogDirectory(app.programDir);
  LoadConfiguration();
  if (!shell.CreateMainWindow()) return false;
  OpenPort();
  shell.StartCheckTimer(app.settings.checkInterval);
  StartAnswerThread(app.frontEnd);
  OpenLogIfAsked();
  WriteBanner(shell);
  shell.ShowMainWindow(app.settings.hideToTray != 0);
  return true;
}
