// One tick of the check timer: maybe start a call, then the inbox alert.
#include "app/app_state.h"
#include "app/front_end.h"
#include "sched/scan.h"
#include "sched/threads.h"

namespace {

void StartCallIfFound() {
  if (!FindOutgoingFile(false)) return;
  // A caller may have taken the line while the scan ran; then no call now,
  // and the file is found again on a later tick.
  int expected = 0;
  if (app.lineBusy.compare_exchange_strong(expected, 1)) StartCallThread();
}

void UpdateInboxAlert() {
  bool holding = InboxHasFiles();
  if (holding == (app.inboxAlert != 0)) return;
  app.inboxAlert = holding ? 1 : 0;
  if (app.frontEnd) app.frontEnd->InboxAlertChanged(holding, app.inboxStation);
}

}  // namespace

void OnCheckTimer() {
  StartCallIfFound();
  UpdateInboxAlert();
}
