// How far the file being sent or received has come, for a shell that shows
// it (a tray tip, the journal). The link reports after every block; the
// listener decides how often to show it.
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

class ProgressListener {
 public:
  virtual ~ProgressListener() = default;
  virtual void TransferProgressed(const TransferProgress& progress) = 0;
};

// One file's report over a call: started with what is held, told of every
// block that lands.
class ProgressReport {
 public:
  ProgressReport(ProgressListener* listener, Clock& clock, std::string name, int64_t size,
                 int64_t held, bool receiving);
  void Reached(int64_t done);

 private:
  ProgressListener* listener_;
  Clock& clock_;
  uint64_t startMs_;
  TransferProgress progress_;
};

}  // namespace brenko
