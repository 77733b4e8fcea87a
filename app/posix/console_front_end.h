// The headless program's front end: status entries and notices on standard
// output, message boxes on standard error, both in UTF-8.
#pragma once
#include "sched/front_end.h"

namespace brenko {

class ConsoleFrontEnd : public FrontEnd {
 public:
  void StatusChanged(const char* panelText, const char* entry) override;
  void CallerConnected() override;
  void ErrorBox(const char* text, const char* caption, bool errorIcon) override;
  void InboxAlertChanged(bool on, int station) override;
};

}  // namespace brenko
