// What the core reports to the shell it runs in: the Windows window, the
// headless console program, or a recording double in tests.
#pragma once

#include "link/call_notice.h"
#include "link/transfer_progress.h"

namespace brenko {

// CallerConnected (from CallNotice): the main window's message 1128.
// TransferProgressed (from ProgressListener): after every block of a file
// being sent or received, on the worker's thread.
class FrontEnd : public CallNotice, public ProgressListener {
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
  void TransferProgressed(const TransferProgress&) override {}
  // A call, placed or answered, is over: no file is moving any more.
  virtual void CallEnded() {}
};

}  // namespace brenko
