// Directories a tick found holding nothing to act on, remembered until the
// system reports a change in them, so that a tick lists only what changed.
//
// Notification misses some changes: those made by other machines on a
// network share, and a parent directory renamed or replaced. So every
// remembered directory is listed again, under a watch made anew, once it was
// last listed kRecheckMs ago, at most kRechecksPerTick of them a tick: a
// file is then noticed late, never lost, and no tick pays for a whole rescan.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dir_watch.h"

namespace brenko {

class EmptyDirectories {
 public:
  static constexpr uint64_t kRecheckMs = 60'000;
  static constexpr int kRechecksPerTick = 8;

  explicit EmptyDirectories(std::unique_ptr<DirectoryWatch> watch);

  // Once a tick, before the questions: takes in the changes reported.
  void StartTick(uint64_t nowMs);
  // False when `dir` is remembered empty: no need to list it. Otherwise the
  // caller lists it, and says FoundEmpty when it held nothing. Watching
  // starts here, before that listing, so a change during it is not missed.
  bool MustList(std::string_view dir);
  void FoundEmpty(std::string_view dir);

 private:
  struct Entry {
    int watch = -1;
    bool empty = false;
    uint64_t listedMs = 0;
    uint64_t askedMs = 0;
  };

  void ForgetAll();
  void ForgetWatch(int id, bool ended);
  void RenewWatch(int id);
  void Watch(const std::string& dir, Entry& entry);
  void DropUnasked();

  std::unique_ptr<DirectoryWatch> watch_;
  // Looked up by the station's text in place, without making a string.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> entries_;
  std::unordered_map<int, std::vector<std::string>> namesOf_;  // by watch id
  uint64_t nowMs_ = 0;
  uint64_t droppedMs_ = 0;
  int rechecksLeft_ = 0;
};

}  // namespace brenko
