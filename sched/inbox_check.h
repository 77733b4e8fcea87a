// The inbox check: does any station's inbox hold a file?
#pragma once

#include "config/configuration.h"
#include "platform/clock.h"
#include "sched/empty_directories.h"

namespace brenko {

class InboxCheck {
 public:
  InboxCheck(const Configuration& config, Clock& clock);

  // True when some inbox holds a file (directories do not count; hidden
  // and read-only files do); `station` is then that station's index, else
  // the number of stations looked at. A station with an empty inbox text
  // has no inbox.
  bool FindHolding(int& station);

 private:
  bool HoldsFile(std::string_view inboxText);

  const Configuration& config_;
  Clock& clock_;
  // Inboxes found empty, not listed again until they change.
  EmptyDirectories empty_;
};

}  // namespace brenko
