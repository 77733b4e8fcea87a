// The core's reports on Windows: the status panel, message 1128 to the main
// window, message boxes owned by it, the tray icon's blinking, and the file
// on the line in the tray's tip and the panel.
#pragma once
#include <cstdint>
#include <mutex>

#include "platform/clock.h"
#include "sched/front_end.h"

namespace brenko {

class Win32FrontEnd : public FrontEnd {
 public:
  // `clock` paces the transfer's display.
  explicit Win32FrontEnd(Clock& clock = SystemClock()) : clock_(clock) {}

  void StatusChanged(const char* panelText, const char* entry) override;
  void CallerConnected() override;
  void ErrorBox(const char* text, const char* caption, bool errorIcon) override;
  void UnownedErrorBox(const char* text, const char* caption) override;
  void InboxAlertChanged(bool on, int station) override;
  void TransferProgressed(const TransferProgress& progress) override;
  void CallEnded() override;

 private:
  Clock& clock_;
  std::mutex pacing_;
  bool shownInCall_ = false;
  uint64_t shownAtMs_ = 0;
};

}  // namespace brenko
