// One tick of the check timer: maybe start a call, then the inbox alert.
#include "sched/scheduler.h"

namespace brenko {

Scheduler::Scheduler(Configuration& config, ModemLink& link, FrontEnd& frontEnd)
    : config_(config),
      link_(link),
      frontEnd_(frontEnd),
      watch_(frontEnd),
      panel_(frontEnd),
      policies_(config.programDir, config.encryptionKey, &frontEnd_),
      pacing_(link.clock()),
      outboxes_(config, link, panel_),
      inboxes_(config, link.clock()),
      status_(config, link.clock(), frontEnd, pacing_) {
  link.events = &watch_;
  link.offer.policies = &policies_;
}

// With no port there is no modem to dial: the files wait for one.
std::optional<OutgoingCall> Scheduler::FindCall() {
  if (lineBusy.load() || !callAllowed.load() || !link_.portOpen.load()) return std::nullopt;
  status_.Load();
  return outboxes_.FindCall(pacing_);
}

bool Scheduler::UpdateInboxAlert() {
  bool holding = inboxes_.FindHolding(inboxStation_);
  if (holding == inboxAlert_) return holding;
  inboxAlert_ = holding;
  frontEnd_.InboxAlertChanged(holding, inboxStation_);
  JournalInboxAlert(holding);
  return holding;
}

// Which station's inbox holds files, by its name and the inbox's path.
void Scheduler::JournalInboxAlert(bool holding) {
  if (!holding) {
    frontEnd_.Journal(JournalLevel::Info, "the inboxes are empty");
    return;
  }
  StationSnapshot table = config_.stations.Snapshot();
  if (inboxStation_ < 0 || inboxStation_ >= int(table->size())) return;
  const StationRecord station = Terminated((*table)[inboxStation_]);
  frontEnd_.Journal(JournalLevel::Info, std::string("files wait in the inbox of station ") + station.name + ": " +
                                            station.inboxDir);
}

void Scheduler::OnCheckTimer() {
  if (std::optional<OutgoingCall> call = FindCall()) {
    // A caller may have taken the line while the scan ran; then no call
    // now, and the file is found again on a later tick.
    bool expected = false;
    if (lineBusy.compare_exchange_strong(expected, true)) StartCallThread(std::move(*call));
  }
  UpdateInboxAlert();
  status_.OnCheckTimer();
}

}  // namespace brenko
