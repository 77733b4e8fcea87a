#include "sched/empty_directories.h"

#include <algorithm>

namespace brenko {

EmptyDirectories::EmptyDirectories(std::unique_ptr<DirectoryWatch> watch) : watch_(std::move(watch)) {}

void EmptyDirectories::StartTick(uint64_t nowMs) {
  const uint64_t sinceLastTick = ticked_ && nowMs > lastTickMs_ ? nowMs - lastTickMs_ : 0;
  ticked_ = true;
  lastTickMs_ = nowMs_ = nowMs;
  DirectoryChanges changes = watch_->Collect();
  if (changes.all) ForgetAll();
  for (int id : changes.touched) ForgetWatch(id, false);
  for (int id : changes.ended) ForgetWatch(id, true);
  if (nowMs_ - droppedMs_ >= kRecheckMs) {
    DropUnasked();
    droppedMs_ = nowMs_;
  }
  PickDue(sinceLastTick);
}

bool EmptyDirectories::MustList(std::string_view dir) {
  auto it = entries_.find(dir);
  if (it == entries_.end()) {
    it = entries_.emplace(std::string(dir), Entry{}).first;
    it->second.name = &it->first;
  }
  Entry& entry = it->second;
  entry.askedMs = nowMs_;
  if (entry.state == State::Remembered) return false;
  if (entry.state == State::Due) RenewWatch(entry);
  entry.state = State::List;
  if (entry.watch < 0) Watch(entry);
  return true;
}

void EmptyDirectories::FoundEmpty(std::string_view dir) {
  auto it = entries_.find(dir);
  // Without a watch nothing would tell of a change: list it every time.
  if (it == entries_.end() || it->second.watch < 0) return;
  Remember(it->second);
}

void EmptyDirectories::Remember(Entry& entry) {
  StopRemembering(entry);
  entry.state = State::Remembered;
  entry.listedMs = nowMs_;
  entry.place = oldest_.insert(oldest_.end(), &entry);
}

void EmptyDirectories::StopRemembering(Entry& entry) {
  if (entry.state == State::Remembered) oldest_.erase(entry.place);
  entry.state = State::List;
}

// This tick's share of one round through the remembered directories, for
// the time since the last tick (a round at most: a tick after a minute or
// more without one relists them all, as the first tick listed them all).
// What a share leaves over carries to the next tick, so ticks of 10 ms
// relist a thousand directories once a minute too, not one every tick.
void EmptyDirectories::PickDue(uint64_t sinceLastTickMs) {
  const uint64_t remembered = oldest_.size();
  credit_ = std::min(credit_ + remembered * std::min(sinceLastTickMs, kRecheckMs), remembered * kRecheckMs);
  for (int picked = 0; !oldest_.empty(); ++picked) {
    Entry& entry = *oldest_.front();
    const bool earned = credit_ >= kRecheckMs;
    const bool overdue = picked < kLeastRechecks && nowMs_ - entry.listedMs >= kRecheckMs;
    if (!earned && !overdue) break;
    credit_ = earned ? credit_ - kRecheckMs : 0;
    oldest_.pop_front();
    entry.state = State::Due;
  }
}

void EmptyDirectories::ForgetAll() {
  for (auto& [dir, entry] : entries_) entry.state = State::List;
  oldest_.clear();
}

// Every name of a changed directory must be listed again; the names of an
// ended watch also watched again, from the listing on.
void EmptyDirectories::ForgetWatch(int id, bool ended) {
  auto names = namesOf_.find(id);
  if (names == namesOf_.end()) return;
  for (const std::string& dir : names->second) {
    auto it = entries_.find(dir);
    if (it == entries_.end()) continue;
    StopRemembering(it->second);
    if (ended) it->second.watch = -1;
  }
  if (ended) namesOf_.erase(names);
}

// The old watch may follow a directory renamed away from this name, and on
// Windows holds a deleted directory from going until it is closed. Watching
// the name again gives the id it has while the name still leads to the
// watched directory (inotify does): that watch stays as it is. Otherwise
// the old one goes, and every other name it served is watched anew too.
void EmptyDirectories::RenewWatch(Entry& entry) {
  const int old = entry.watch;
  const int fresh = watch_->Add(entry.name->c_str());
  if (fresh >= 0 && fresh == old) return;
  watch_->Remove(old);
  ForgetWatch(old, true);
  entry.watch = fresh;
  if (fresh >= 0) namesOf_[fresh].push_back(*entry.name);
}

void EmptyDirectories::Watch(Entry& entry) {
  entry.watch = watch_->Add(entry.name->c_str());
  if (entry.watch >= 0) namesOf_[entry.watch].push_back(*entry.name);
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
    StopRemembering(it->second);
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
