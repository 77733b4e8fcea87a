// The core's reports on Windows: the status panel, message 1128 to the main
// window, message boxes owned by it, and the tray icon's blinking.
#pragma once
#include "sched/front_end.h"

namespace brenko {

class Win32FrontEnd : public FrontEnd {
 public:
  void StatusChanged(const char* panelText, const char* entry) override;
  void CallerConnected() override;
  void ErrorBox(const char* text, const char* caption, bool errorIcon) override;
  void UnownedErrorBox(const char* text, const char* caption) override;
  void InboxAlertChanged(bool on, int station) override;
};

}  // namespace brenko
