#include "sched/empty_directories.h"

#include <algorithm>

namespace brenko {

EmptyDirectories::EmptyDirectories(std::unique_ptr<DirectoryWatch> watch) : watch_(std::move(watch)) {}

void EmptyDirectories::StartTick(uint64_t nowMs) {
  nowMs_ = nowMs;
  rechecksLeft_ = kRechecksPerTick;
  DirectoryChanges changes = watch_->Collect();
  if (changes.all) ForgetAll();
  for (int id : changes.touched) ForgetWatch(id, false);
  for (int id : changes.ended) ForgetWatch(id, true);
  if (nowMs_ - droppedMs_ >= kRecheckMs) {
    DropUnasked();
    droppedMs_ = nowMs_;
  }
}

bool EmptyDirectories::MustList(std::string_view dir) {
  auto it = entries_.find(dir);
  if (it == entries_.end()) it = entries_.emplace(std::string(dir), Entry{}).first;
  Entry& entry = it->second;
  entry.askedMs = nowMs_;
  if (entry.empty) {
    if (nowMs_ - entry.listedMs < kRecheckMs || rechecksLeft_ == 0) return false;
    --rechecksLeft_;
    RenewWatch(entry.watch);
  }
  entry.empty = false;
  if (entry.watch < 0) Watch(it->first, entry);
  return true;
}

void EmptyDirectories::FoundEmpty(std::string_view dir) {
  auto it = entries_.find(dir);
  // Without a watch nothing would tell of a change: list it every time.
  if (it == entries_.end() || it->second.watch < 0) return;
  it->second.empty = true;
  it->second.listedMs = nowMs_;
}

void EmptyDirectories::ForgetAll() {
  for (auto& [dir, entry] : entries_) entry.empty = false;
}

// Every name of a changed directory must be listed again; the names of an
// ended watch also watched again, from the listing on.
void EmptyDirectories::ForgetWatch(int id, bool ended) {
  auto names = namesOf_.find(id);
  if (names == namesOf_.end()) return;
  for (const std::string& dir : names->second) {
    auto it = entries_.find(dir);
    if (it == entries_.end()) continue;
    it->second.empty = false;
    if (ended) it->second.watch = -1;
  }
  if (ended) namesOf_.erase(names);
}

// The old watch may follow a directory renamed away from this name, and on
// Windows holds a deleted directory from going until it is closed.
void EmptyDirectories::RenewWatch(int id) {
  watch_->Remove(id);
  ForgetWatch(id, true);
}

void EmptyDirectories::Watch(const std::string& dir, Entry& entry) {
  entry.watch = watch_->Add(dir.c_str());
  if (entry.watch >= 0) namesOf_[entry.watch].push_back(dir);
}

// Directories no station asked about since the last time here (deleted,
// renamed, outside its window) give their watches back. Measured from the
// last time here, not by age, so ticks further apart than that forget nothing.
void EmptyDirectories::DropUnasked() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.askedMs >= droppedMs_) {
      ++it;
      continue;
    }
    if (it->second.watch >= 0) {
      std::vector<std::string>& names = namesOf_[it->second.watch];
      names.erase(std::remove(names.begin(), names.end(), it->first), names.end());
      if (names.empty()) {
        watch_->Remove(it->second.watch);
        namesOf_.erase(it->second.watch);
      }
    }
    it = entries_.erase(it);
  }
}

}  // namespace brenko
