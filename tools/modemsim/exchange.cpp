// Calls through the simulated exchange: routing, ringing, connecting, carrying
// data and ending, each step an event at a known time.
#include "tools/modemsim/exchange.h"

#include <algorithm>
#include <limits>

#include "tools/modemsim/at_command.h"

namespace modemsim {
namespace {

// A receiving program that stops reading holds the line back once this much
// waits for it, as hardware flow control would.
constexpr size_t kMaxUnread = 64 * 1024;
// A sending program is held back once its bytes queue this far ahead.
constexpr SimTime kMaxBacklog = Ms(500);

constexpr int kToCallee = 0, kToCaller = 1;

}  // namespace

struct Exchange::Call {
  enum class Phase { kRouting, kRinging, kHandshake, kConnected };

  int64_t number = 0;  // placed-call number, for the transcript
  size_t caller = 0;
  size_t callee = 0;
  bool hasCallee = false;
  Phase phase = Phase::kRouting;
  // kRouting: the one result the caller will get.
  Result verdict = Result::kNoCarrier;
  SimTime verdictAt = kNever;
  // kRinging
  int rings = 0;
  SimTime nextRing = kNever, noAnswerAt = kNever;
  // kHandshake
  SimTime connectAt = kNever;
  // kConnected
  int64_t serial = 0;  // connected-call number, which the faults count
  bool faulty = false;
  SimTime cutAt = kNever;
  std::unique_ptr<LineDirection> line[2];
  int64_t passed = 0;     // bytes that came out of the line, both ways
  int64_t swallowed = 0;  // bytes the silent line kept
  int64_t unheard = 0;    // bytes for a modem not online at that moment

  size_t Receiver(int direction) const { return direction == kToCallee ? callee : caller; }
};

struct Exchange::Event {
  enum class Kind { kVerdict, kRing, kNoAnswer, kConnect, kCut, kArrival, kEscape };
  SimTime at;
  Kind kind;
  Call* call = nullptr;
  size_t modem = 0;
  int direction = 0;
};

Exchange::Exchange(const Config& config, NoteSink note) : config_(config), note_(std::move(note)) {
  for (size_t i = 0; i < config_.modems.size(); ++i) {
    modems_.push_back(std::make_unique<Modem>(i, config_.modems[i], *this));
    // A number that is no number (the config was not validated) cannot be called.
    if (auto number = DialNumber(config_.modems[i].number)) numbers_.emplace(*number, i);
  }
}

Exchange::~Exchange() = default;

std::string Exchange::Name(size_t modem) const { return config_.modems[modem].number; }

void Exchange::Note(size_t modem, const std::string& text) {
  if (note_) note_("modem " + Name(modem) + ": " + text);
}

Exchange::Call* Exchange::CallOf(size_t modem) const {
  for (const auto& call : calls_) {
    if (call->caller == modem || (call->hasCallee && call->callee == modem)) return call.get();
  }
  return nullptr;
}

void Exchange::PortOpened(size_t m, SimTime now) {
  RunUntil(now);
  modems_[m]->PortOpened();
}

void Exchange::PortClosed(size_t m, SimTime now) {
  RunUntil(now);
  modems_[m]->PortClosed(now);
}

void Exchange::DtrChanged(size_t m, bool low, SimTime now) {
  RunUntil(now);
  if (low)
    modems_[m]->DtrDropped(now);
  else
    modems_[m]->DtrRaised();
}

void Exchange::Input(size_t m, std::string_view bytes, SimTime now) {
  RunUntil(now);
  modems_[m]->Input(bytes, now);
}

void Exchange::PlaceCall(size_t modem, const std::string& number, SimTime now) {
  auto call = std::make_unique<Call>();
  call->number = ++callsPlaced_;
  call->caller = modem;
  auto found = numbers_.find(number);
  std::string what = "call " + std::to_string(call->number) + ": " + Name(modem) + " dials " + number;
  if (found == numbers_.end()) {
    // Nobody on the number: the caller waits for a carrier that never comes.
    call->verdict = Result::kNoCarrier;
    call->verdictAt = now + std::chrono::seconds(config_.noAnswerAfterS);
    what += " (no such number)";
  } else if (found->second == modem || config_.modems[found->second].busy ||
             modems_[found->second]->Engaged()) {
    call->verdict = Result::kBusy;
    call->verdictAt = now + Ms(config_.timings.busyMs);
    what += " (busy)";
  } else {
    call->hasCallee = true;
    call->callee = found->second;
    call->phase = Call::Phase::kRinging;
    call->nextRing = now + Ms(config_.timings.firstRingMs);
    call->noAnswerAt = now + std::chrono::seconds(config_.noAnswerAfterS);
    modems_[call->callee]->IncomingCall();
  }
  if (note_) note_(what);
  calls_.push_back(std::move(call));
}

bool Exchange::AnswerCall(size_t modem, SimTime now) {
  Call* call = CallOf(modem);
  if (!call || !call->hasCallee || call->callee != modem || call->phase != Call::Phase::kRinging) return false;
  StartHandshake(*call, now);
  return true;
}

void Exchange::StartHandshake(Call& call, SimTime now) {
  call.phase = Call::Phase::kHandshake;
  call.connectAt = now + Ms(config_.timings.handshakeMs);
  modems_[call.callee]->Answering();
  if (note_) note_("call " + std::to_string(call.number) + ": " + Name(call.callee) + " picks up");
}

void Exchange::Ring(Call& call, SimTime now) {
  ++call.rings;
  call.nextRing = now + Ms(config_.timings.ringIntervalMs);
  bool pickUp = modems_[call.callee]->Ring();
  if (config_.ringing < 0 || call.rings <= config_.ringing) modems_[call.caller]->RingingNotice();
  if (pickUp) StartHandshake(call, now);
}

void Exchange::Connect(Call& call, SimTime now) {
  call.phase = Call::Phase::kConnected;
  call.serial = ++callsConnected_;
  const FaultSetup& faults = config_.faults;
  const bool anyFault = faults.corrupt > 0 || faults.drop > 0 || faults.cutAfter >= 0 || faults.cutAtMs >= 0 ||
                        faults.silentAfter >= 0;
  call.faulty = anyFault && (faults.faultCalls < 0 || call.serial <= faults.faultCalls);
  for (int d : {kToCallee, kToCaller}) {
    LineFaults lineFaults(faults, call.faulty, static_cast<uint64_t>(call.serial) * 2 + d);
    call.line[d] = std::make_unique<LineDirection>(config_.rate, Ms(config_.latencyMs), lineFaults);
  }
  if (call.faulty && faults.cutAtMs >= 0) call.cutAt = now + Ms(faults.cutAtMs);
  if (note_) {
    note_("call " + std::to_string(call.number) + ": connected " + Name(call.caller) + " -> " +
          Name(call.callee) + " at " + config_.connectSpeed + (call.faulty ? " (faults on)" : ""));
  }
  modems_[call.caller]->Connected(config_.connectSpeed, now);
  modems_[call.callee]->Connected(config_.connectSpeed, now);
}

void Exchange::DropCall(size_t modem, SimTime) {
  Call* call = CallOf(modem);
  if (!call) return;
  if (call->phase == Call::Phase::kHandshake || call->phase == Call::Phase::kConnected) {
    size_t other = call->caller == modem ? call->callee : call->caller;
    modems_[other]->CallEnded(Result::kNoCarrier);
  } else if (call->phase == Call::Phase::kRinging) {
    modems_[call->callee]->IncomingGone();
  }
  EndCall(*call, "hung up by " + Name(modem));
}

void Exchange::SendData(size_t modem, std::string_view data, SimTime now) {
  Call* call = CallOf(modem);
  if (!call || call->phase != Call::Phase::kConnected) return;
  const bool fromCaller = call->caller == modem;
  if (capture_ && !data.empty())
    capture_({fromCaller ? '>' : '<', static_cast<uint32_t>(call->serial), std::string(data)});
  LineDirection::Span span = call->line[fromCaller ? kToCallee : kToCaller]->Send(data, now);
  if (timing_ && !data.empty()) {
    timing_({fromCaller ? '>' : '<', static_cast<uint32_t>(call->serial), static_cast<int64_t>(data.size()), now,
             span.first, span.last});
  }
}

bool Exchange::WantsInput(size_t m, SimTime now) const {
  const Modem& modem = *modems_[m];
  if (modem.State() != ModemState::kOnline && modem.State() != ModemState::kEscapeGuard) return true;
  Call* call = CallOf(m);
  if (!call || call->phase != Call::Phase::kConnected) return true;
  int direction = call->caller == m ? kToCallee : kToCaller;
  // Held back by the line's own pace, and by a far program that stops reading.
  return call->line[direction]->Backlog(now) < kMaxBacklog &&
         modems_[call->Receiver(direction)]->OutputBacklog() < kMaxUnread;
}

void Exchange::Collect(std::vector<Event>& events) const {
  using Kind = Event::Kind;
  for (const auto& owned : calls_) {
    Call* call = owned.get();
    switch (call->phase) {
      case Call::Phase::kRouting:
        events.push_back({call->verdictAt, Kind::kVerdict, call});
        break;
      case Call::Phase::kRinging:
        // No ring at the moment the caller gives up: NO ANSWER then comes a
        // ring period after the last RINGING, never in the same read.
        if (call->nextRing < call->noAnswerAt) events.push_back({call->nextRing, Kind::kRing, call});
        events.push_back({call->noAnswerAt, Kind::kNoAnswer, call});
        break;
      case Call::Phase::kHandshake:
        events.push_back({call->connectAt, Kind::kConnect, call});
        break;
      case Call::Phase::kConnected:
        if (call->cutAt != kNever) events.push_back({call->cutAt, Kind::kCut, call});
        for (int d : {kToCallee, kToCaller}) {
          if (modems_[call->Receiver(d)]->OutputBacklog() >= kMaxUnread) continue;
          SimTime at = call->line[d]->NextArrival();
          if (at != kNever) events.push_back({at, Kind::kArrival, call, 0, d});
        }
        break;
    }
  }
  for (size_t m = 0; m < modems_.size(); ++m) {
    SimTime at = modems_[m]->Deadline();
    if (at != kNever) events.push_back({at, Kind::kEscape, nullptr, m});
  }
}

SimTime Exchange::NextWake(SimTime now) const {
  std::vector<Event> events;
  Collect(events);
  SimTime wake = kNever;
  for (const Event& e : events) wake = std::min(wake, e.at);
  for (size_t m = 0; m < modems_.size(); ++m) {
    Call* call = CallOf(m);
    if (!call || call->phase != Call::Phase::kConnected || WantsInput(m, now)) continue;
    // A sender held by the far program is woken by that program reading.
    SimTime backlog = call->line[call->caller == m ? kToCallee : kToCaller]->Backlog(now);
    if (backlog >= kMaxBacklog) wake = std::min(wake, now + backlog - kMaxBacklog + SimTime(1));
  }
  return wake;
}

void Exchange::RunUntil(SimTime now) {
  std::vector<Event> events;
  for (;;) {
    events.clear();
    Collect(events);
    if (events.empty()) return;
    // The earliest event runs; a line delivery may go on up to the next one.
    auto first = std::min_element(events.begin(), events.end(),
                                  [](const Event& a, const Event& b) { return a.at < b.at; });
    if (first->at > now) return;
    SimTime next = now;
    for (const Event& e : events) {
      if (&e != &*first) next = std::min(next, e.at);
    }
    Perform(*first, next);
  }
}

void Exchange::Perform(const Event& e, SimTime until) {
  using Kind = Event::Kind;
  Call& call = *e.call;
  switch (e.kind) {
    case Kind::kVerdict:
      modems_[call.caller]->CallEnded(call.verdict);
      EndCall(call, ResultText(call.verdict));
      break;
    case Kind::kRing:
      Ring(call, e.at);
      break;
    case Kind::kNoAnswer:
      modems_[call.callee]->IncomingGone();
      modems_[call.caller]->CallEnded(Result::kNoAnswer);
      EndCall(call, "no answer");
      break;
    case Kind::kConnect:
      Connect(call, e.at);
      break;
    case Kind::kCut:
      modems_[call.caller]->CallEnded(Result::kNoCarrier);
      modems_[call.callee]->CallEnded(Result::kNoCarrier);
      EndCall(call, "carrier cut after " + std::to_string(config_.faults.cutAtMs) + " ms");
      break;
    case Kind::kArrival:
      Deliver(call, e.direction, std::max(e.at, until));
      break;
    case Kind::kEscape:
      modems_[e.modem]->Tick(e.at);
      break;
  }
}

void Exchange::Deliver(Call& call, int direction, SimTime until) {
  const FaultSetup& faults = config_.faults;
  const int64_t cutAfter = call.faulty ? faults.cutAfter : -1;
  const int64_t silentAfter = call.faulty ? faults.silentAfter : -1;
  const bool silent = silentAfter >= 0 && call.passed >= silentAfter;
  int64_t limit = std::numeric_limits<int64_t>::max();
  if (!silent && cutAfter >= 0) limit = std::min(limit, cutAfter - call.passed);
  if (!silent && silentAfter >= 0) limit = std::min(limit, silentAfter - call.passed);
  std::string data;
  int64_t taken = call.line[direction]->TakeArrived(until, limit, data);
  if (silent) {
    call.swallowed += taken;
    return;
  }
  call.passed += taken;
  if (!modems_[call.Receiver(direction)]->Deliver(data)) call.unheard += taken;
  if (cutAfter >= 0 && call.passed >= cutAfter) {
    modems_[call.caller]->CallEnded(Result::kNoCarrier);
    modems_[call.callee]->CallEnded(Result::kNoCarrier);
    EndCall(call, "carrier cut after " + std::to_string(cutAfter) + " bytes");
  }
}

void Exchange::EndCall(Call& call, const std::string& why) {
  if (note_) {
    std::string text = "call " + std::to_string(call.number) + " ended (" + why + ")";
    if (call.phase == Call::Phase::kConnected) {
      for (int d : {kToCallee, kToCaller}) {
        const LineDirection& line = *call.line[d];
        size_t from = d == kToCallee ? call.caller : call.callee;
        text += "; " + Name(from) + " -> " + Name(call.Receiver(d)) + ": " + std::to_string(line.sent) +
                " bytes sent";
        if (line.Faults().corrupted) text += ", " + std::to_string(line.Faults().corrupted) + " corrupted";
        if (line.Faults().dropped) text += ", " + std::to_string(line.Faults().dropped) + " dropped";
      }
      text += "; " + std::to_string(call.passed) + " delivered";
      if (call.swallowed) text += ", " + std::to_string(call.swallowed) + " lost to silence";
      if (call.unheard) text += ", " + std::to_string(call.unheard) + " unheard in command mode";
    }
    note_(text);
  }
  calls_.erase(std::find_if(calls_.begin(), calls_.end(), [&](const auto& c) { return c.get() == &call; }));
}

}  // namespace modemsim
