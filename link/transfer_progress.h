// What the link tells a shell while it works: how far the file being sent
// or received has come (after every block; the listener decides how often
// to show it), and why a dial attempt failed.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace brenko {

struct TransferProgress {
  std::string name;       // the file's bare name (CP1251)
  int64_t size = 0;       // the file's whole size
  int64_t done = 0;       // bytes the receiving side holds now
  int64_t resumedAt = 0;  // bytes it held when this call began on the file
  uint64_t elapsedMs = 0; // since this call began on the file
  bool receiving = false;
};

class LinkEvents {
 public:
  virtual ~LinkEvents() = default;
  virtual void TransferProgressed(const TransferProgress& progress) { (void)progress; }
  // Attempt `attempt` (from 1) got `result` from the modem ("BUSY",
  // "NO CARRIER", ...), or nothing at all when `result` is empty.
  virtual void DialAttemptFailed(const std::string& result, int32_t attempt) {
    (void)result;
    (void)attempt;
  }
};

// One file's report over a call: started with what is held, told of every
// block that lands.
class ProgressReport {
 public:
  ProgressReport(LinkEvents* listener, Clock& clock, std::string name, int64_t size,
                 int64_t held, bool receiving);
  void Reached(int64_t done);

 private:
  LinkEvents* listener_;
  Clock& clock_;
  uint64_t startMs_;
  TransferProgress progress_;
};

}  // namespace brenko
