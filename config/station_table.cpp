#include "config/station_table.h"

namespace brenko {

StationTable::StationTable() : list_(std::make_shared<const StationList>()) {}

StationSnapshot StationTable::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return list_;
}

int StationTable::Count() const { return static_cast<int>(Snapshot()->size()); }

void StationTable::Replace(StationList stations) {
  auto next = std::make_shared<const StationList>(std::move(stations));
  std::lock_guard<std::mutex> lock(mutex_);
  list_ = std::move(next);
}

bool StationTable::Store(int index, const StationRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index < 0 || index >= static_cast<int>(list_->size())) return false;
  auto next = std::make_shared<StationList>(*list_);
  (*next)[index] = record;
  list_ = std::move(next);
  return true;
}

}  // namespace brenko
