// What the core reports to the shell it runs in: the Windows window, the
// headless console program, or a recording double in tests.
#pragma once
#include <string>

#include "link/call/call_notice.h"
#include "link/call/transfer_progress.h"

namespace brenko {

// CallerConnected (from CallNotice): the main window's message 1128.
// How much a journal line matters: syslog's numbers, as the journal reads
// them from a "<N>" prefix.
enum class JournalLevel { Error = 3, Warning = 4, Info = 6 };

// From LinkEvents, on the worker's thread: TransferProgressed after every
// block of a file being sent or received, DialAttemptFailed with the modem's
// reason.
class FrontEnd : public CallNotice, public LinkEvents {
 public:
  // The status panel now reads `panelText`; `entry` is the line just added.
  virtual void StatusChanged(const char* panelText, const char* entry) = 0;
  // A modal message box: `text` and `caption`, error icon when `errorIcon`.
  virtual void ErrorBox(const char* text, const char* caption, bool errorIcon) = 0;
  // The same without an icon and owned by no window, so that it never holds
  // the window up (the configuration file's failures).
  virtual void UnownedErrorBox(const char* text, const char* caption) { ErrorBox(text, caption, false); }
  // The inbox alert started or stopped (tray blinking on Windows).
  virtual void InboxAlertChanged(bool on, int station) { (void)on; (void)station; }
  // A call, placed or answered, is over: no file is moving any more.
  virtual void CallEnded() {}
  // One line for the system's journal (the headless program's standard
  // error): what an administrator reads to learn why a call failed.
  virtual void Journal(JournalLevel level, const std::string& cp1251) {
    (void)level;
    (void)cp1251;
  }
};

}  // namespace brenko
