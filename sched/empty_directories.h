// Directories a tick found holding nothing to act on, remembered until the
// system reports a change in them, so that a tick lists only what changed.
//
// Notification misses some changes: those made by other machines on a
// network share, and a parent directory renamed or replaced. So the
// remembered directories are also listed again, each under its watch made
// anew, in the order they were last listed, at a pace that goes through all
// of them once every kRecheckMs: a tick relists its share of the set for the
// time since the tick before (at least kLeastRechecks once one has waited
// kRecheckMs). With ticks evenly spaced a file is therefore noticed at most
// kRecheckMs and one tick after its directory's last listing, however many
// directories there are, and no tick pays for more than its share: the
// first minute's relistings are spread like all the others, instead of all
// falling due together a minute after start.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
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
  static constexpr int kLeastRechecks = 2;

  explicit EmptyDirectories(std::unique_ptr<DirectoryWatch> watch);

  // Once a tick, before the questions: takes in the changes reported and
  // picks the directories this tick relists.
  void StartTick(uint64_t nowMs);
  // False when `dir` is remembered empty: no need to list it. Otherwise the
  // caller lists it, and says FoundEmpty when it held nothing. Watching
  // starts here, before that listing, so a change during it is not missed.
  bool MustList(std::string_view dir);
  void FoundEmpty(std::string_view dir);

 private:
  enum class State {
    List,        // listed whenever asked about
    Remembered,  // empty, not listed until a change or its turn
    Due,         // its turn came: listed, under a renewed watch, when next asked
  };
  struct Entry;
  using Queue = std::list<Entry*>;
  struct Entry {
    const std::string* name = nullptr;  // its key in entries_
    int watch = -1;
    State state = State::List;
    uint64_t listedMs = 0;
    uint64_t askedMs = 0;
    Queue::iterator place;  // in oldest_, while Remembered
  };

  void Remember(Entry& entry);
  void StopRemembering(Entry& entry);
  void PickDue(uint64_t sinceLastTickMs);
  void ForgetAll();
  void ForgetWatch(int id, bool ended);
  void RenewWatch(Entry& entry);
  void Watch(Entry& entry);
  void DropUnasked();

  std::unique_ptr<DirectoryWatch> watch_;
  // Looked up by the station's text in place, without making a string.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> entries_;
  std::unordered_map<int, std::vector<std::string>> namesOf_;  // by watch id
  // The Remembered entries, the one listed longest ago first.
  Queue oldest_;
  uint64_t nowMs_ = 0;
  uint64_t lastTickMs_ = 0;
  bool ticked_ = false;
  uint64_t droppedMs_ = 0;
  // Relistings earned and not yet made, in entry-milliseconds: each tick
  // earns (remembered entries) x (its milliseconds), a relisting costs
  // kRecheckMs.
  uint64_t credit_ = 0;
};

}  // namespace brenko
