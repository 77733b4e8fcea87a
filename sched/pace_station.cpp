// How an outgoing call's end paces the next call to its station: what is
// kept (sched/call_pacing.h), journalled and added to the call's record.
#include <string>

#include "sched/journal_text.h"
#include "sched/scheduler.h"

namespace brenko {

namespace {

// Refusals that say our login, password or keys are not what the far station
// holds, or that one of the two stations' settings forbids the call: the
// same call meets the same refusal until an admin changes something. The
// others may be the line's doing (silence, a hang-up) or our own disk's.
bool RefusalStopsCalls(Refusal why) {
  switch (why) {
    case Refusal::LoginRefused:
    case Refusal::PasswordRefused:
    case Refusal::SecureRequiredHere:
    case Refusal::SecureRequiredThere:
    case Refusal::PasswordKeyOnly:
    case Refusal::PairKeyUnknown:
    case Refusal::PasswordKeyOlderCost: return true;
    default: return false;
  }
}

CallEnd EndOf(const CallRecord& record, std::optional<Refusal> refusal) {
  if (record.result == "done") return CallEnd::Done;
  if (record.result == "refused" && refusal && RefusalStopsCalls(*refusal)) return CallEnd::Stopped;
  return CallEnd::Failed;
}

std::string Seconds(int64_t ms) { return std::to_string(ms / 1000) + " s"; }

}  // namespace

void Scheduler::PaceStation(CallRecord& record) {
  const CallEnd end = EndOf(record, watch_.refusal());
  const int64_t pauseMs = pacing_.CallEnded(record.station, end, record.cause, config_.settings.retryPause);
  const std::string s = "station " + record.station;
  if (end == CallEnd::Stopped) {
    record.cause += "; no more calls to it until its next window";
    frontEnd_.Journal(JournalLevel::Error, "no more calls to " + s +
                                               " until its next window: it refused our identification; mend the"
                                               " login or password (brenko-config station edit), the stations"
                                               " after it go on");
  } else if (end == CallEnd::Failed) {
    const PacingView view = pacing_.View(record.station, link_.clock().Now());
    frontEnd_.Journal(JournalLevel::Info, "the call to " + s + " failed (" +
                                              Counted(view.failures, "failure", "failures") +
                                              " in a row); the next call to it waits " + Seconds(pauseMs) +
                                              ", the stations after it go on");
  }
}

}  // namespace brenko
