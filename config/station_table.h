// The live station table. Workers take a snapshot and keep reading it for
// the whole call, while the main thread replaces the table (add, delete,
// store); a replaced table is freed only when the last reader lets go.
#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "config/records.h"

namespace brenko {

using StationList = std::vector<StationRecord>;
using StationSnapshot = std::shared_ptr<const StationList>;

class StationTable {
 public:
  StationTable();
  StationSnapshot Snapshot() const;
  int Count() const;
  void Replace(StationList stations);
  // Overwrites one record (a copy of the table is made, so no reader ever
  // sees a half-written record). False when `index` is out of range.
  bool Store(int index, const StationRecord& record);

 private:
  mutable std::mutex mutex_;
  StationSnapshot list_;
};

}  // namespace brenko
