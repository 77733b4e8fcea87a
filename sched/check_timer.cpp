// One tick of the check timer: maybe start a call on each free line, then
// the inbox alert.
#include "sched/scheduler.h"

#include <functional>

#include "platform/field_text.h"

namespace brenko {

namespace {

std::vector<std::unique_ptr<LineState>> FirstLine(ModemLink& link, FrontEnd& frontEnd) {
  std::vector<std::unique_ptr<LineState>> lines;
  lines.push_back(std::make_unique<LineState>(link, frontEnd, 1, std::string(), LineUse{}));
  return lines;
}

}  // namespace

Scheduler::Scheduler(Configuration& config, ModemLink& link, FrontEnd& frontEnd)
    : config_(config),
      frontEnd_(frontEnd),
      lines_(FirstLine(link, frontEnd)),
      lineBusy(lines_.front()->lineBusy),
      callAllowed(lines_.front()->callAllowed),
      panel_(frontEnd),
      policies_(config.programDir, config.encryptionKey, &frontEnd_),
      pacing_(link.clock()),
      outboxes_(config, link, panel_),
      inboxes_(config, link.clock()),
      status_(config, link.clock(), frontEnd, pacing_),
      ownClaims_(config.programDir) {
  link.events = &lines_.front()->watch;
  link.offer.policies = &policies_;
  pacing_.SpreadPauses(true);
}

void Scheduler::AddLine(ModemLink& link, const std::string& port, LineUse use) {
  lines_.push_back(std::make_unique<LineState>(link, frontEnd_, int(lines_.size()) + 1, port, use));
  link.events = &lines_.back()->watch;
  link.offer.policies = &policies_;
}

std::string Scheduler::OnLine(const LineState& line, const std::string& text) const {
  return lines_.size() > 1 ? text + " on line " + std::to_string(line.number) : text;
}

// With no port there is no modem to dial: only a station called over TCP
// alone may be called, the others' files wait for the modem. A station in a
// call on another line is passed over.
std::optional<OutgoingCall> Scheduler::FindCall(LineState& line) {
  if (!line.use.dial || line.lineBusy.load() || !line.callAllowed.load()) return std::nullopt;
  std::function<bool(const StationRecord&)> callable;
  if (!line.link.portOpen.load())
    callable = [this](const StationRecord& station) { return CalledOverTcpAlone(station); };
  status_.Load();
  line.LetGo();  // a scan's before it that started no call
  std::unique_ptr<StationClaim> claim;
  // A station another line of ours holds is simply not this line's; one
  // held elsewhere (another host) waits a short while.
  auto heldElsewhere = [this](const StationRecord& station) {
    if (!HeldHere(FieldText(station.login))) PassOver(station);
  };
  // Nor is its outbox looked into: the look holds a file for an instant
  // (as a sender does), just as that call may open it or send it, and the
  // call would take the file for one another program has open.
  auto inCallHere = [this](const StationRecord& station) { return HeldHere(FieldText(station.login)); };
  std::optional<OutgoingCall> call =
      outboxes_.FindCall(pacing_, *claims_, claim, heldElsewhere, callable, inCallHere);
  if (call) line.Hold(std::move(claim), FieldText((*call->table)[call->station].login));
  return call;
}

bool Scheduler::HeldHere(const std::string& login) const {
  for (const auto& line : lines_)
    if (line->Holds(login)) return true;
  return false;
}

bool Scheduler::SendingOverTcpTo(const std::string& login) const {
  for (const auto& line : lines_)
    if (line->Holds(login) && line->link.overTcp()) return true;
  return false;
}

void Scheduler::PassOver(const StationRecord& station) {
  pacing_.PassedOver(station.name);
  const std::string trouble = claims_->trouble();
  frontEnd_.Journal(trouble.empty() ? JournalLevel::Info : JournalLevel::Error,
                    std::string("station ") + station.name +
                        (trouble.empty() ? " is in a call on another line or host"
                                         : " cannot be claimed for a call (" + trouble + ")") +
                        "; it is tried again in " + std::to_string(kPassedOverPauseS) + " s");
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

// Each line's scan starts where the table starts: a call started on one
// line holds its station's claim, so the next line's scan passes over it.
void Scheduler::OnCheckTimer() {
  for (auto& line : lines_) {
    if (std::optional<OutgoingCall> call = FindCall(*line)) {
      // A caller may have taken the line while the scan ran; then no call
      // now, and the file is found again on a later tick.
      bool expected = false;
      if (line->lineBusy.compare_exchange_strong(expected, true))
        StartCallThread(*line, std::move(*call));
      else
        line->LetGo();
    }
  }
  UpdateInboxAlert();
  status_.OnCheckTimer();
}

}  // namespace brenko
