// One line of the station: its modem link and what that line's call and
// answer threads share. Line 1 is the settings' port; the others come from
// lines.opt. What all lines share (the stations' pacing and claims, the
// outbox scan, the status) stays in the Scheduler.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "config/line_options.h"
#include "link/modem_link.h"
#include "sched/call_watch.h"
#include "sched/front_end.h"
#include "sched/station_claims.h"

namespace brenko {

class LineState {
 public:
  // `port`: the name this line opens; empty for line 1, which opens the
  // settings' port as it stands at the time.
  LineState(ModemLink& link, FrontEnd& frontEnd, int number, std::string port, LineUse use)
      : link(link), watch(frontEnd), number(number), port(std::move(port)), use(use) {}
  LineState(const LineState&) = delete;
  LineState& operator=(const LineState&) = delete;

  ModemLink& link;
  // What the link tells of the call in hand (the link's listener).
  CallWatch watch;
  const int number;  // from 1
  const std::string port;
  const LineUse use;
  // Set while a call is placed or a caller served.
  std::atomic<bool> lineBusy{false};
  // Cleared for the retry pause after a call.
  std::atomic<bool> callAllowed{true};
  std::atomic<int> answerThreads{0};
  // The claim on the station of the call the scan found for this line,
  // held from the scan to the call's hang-up: a scan of another line
  // passes over that station meanwhile. Taken by the check timer while the
  // line is free; let go by the call thread, or by the timer when no call
  // started after all. The answer thread asks whose it is.
  void Hold(std::unique_ptr<StationClaim> claim, std::string login) {
    std::lock_guard<std::mutex> lock(claimMutex_);
    claim_ = std::move(claim);
    claimedLogin_ = claim_ ? std::move(login) : std::string();
  }
  void LetGo() { Hold(nullptr, {}); }
  bool Holds(const std::string& login) {
    std::lock_guard<std::mutex> lock(claimMutex_);
    return claim_ && claimedLogin_ == login;
  }
  // The answer thread's alone.
  bool portMissingTold = false;

 private:
  std::mutex claimMutex_;
  std::unique_ptr<StationClaim> claim_;
  std::string claimedLogin_;
};

}  // namespace brenko
