// What the operator sees of one far station: how its calls went, what waits
// for it and what it left us. The running program keeps it in the state
// file beside config.bin; `brenko-config status`, the metrics and the status
// page all show this one record, so their answers agree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sched/call_pacing.h"

namespace brenko {

// Files waiting in one directory.
struct FileQueue {
  int files = 0;
  int64_t bytes = 0;
  int64_t oldestAgeSeconds = 0;  // 0 when there is none
};

struct StationStatus {
  int number = 0;               // from 1, as brenko-config numbers stations
  std::string name;             // CP1251
  bool attempted = false;       // lastAttempt holds a call
  LocalTime lastAttempt;
  bool succeeded = false;       // lastSuccess holds a call
  LocalTime lastSuccess;
  std::string lastResult;       // the call history's result of the last call
  std::string lastCause;        // CP1251; empty when the last call was done
  int consecutiveFailures = 0;
  bool answerOnly = false;      // no dialing window: it calls us
  std::string nextWindow;       // "2027-01-03 08:00-18:00"; empty when answer-only
  FileQueue outbox;             // ours, waiting to go to it
  FileQueue inbox;              // its files, not yet taken by our users
  bool overdue = false;         // no exchange for the windows the admin allows
  PacingView pacing;            // when the timer may call it again
};

using StationStatuses = std::vector<StationStatus>;

}  // namespace brenko
