// Change notification for directories: which watched directories had an
// entry created, deleted or renamed, or went away themselves, since the last
// look. Asking costs next to nothing when nothing changed, where listing a
// thousand directories on every tick does not.
#pragma once
#include <memory>
#include <vector>

namespace brenko {

struct DirectoryChanges {
  bool all = false;          // the system lost track: any directory may have changed
  std::vector<int> touched;  // watches whose directory changed; they go on watching
  std::vector<int> ended;    // watches that stopped (their directory went away)
};

class DirectoryWatch {
 public:
  virtual ~DirectoryWatch() = default;
  // Starts watching `dir` (CP1251) for entries created, deleted or renamed.
  // The watch's id, or -1 when the system cannot watch it (missing, no
  // access, out of watches). Watching a directory again under any of its
  // names may give the id it already has.
  virtual int Add(const char* dir) = 0;
  // Stops a watch (every name that shares its id).
  virtual void Remove(int id) = 0;
  // What was reported since the last call; never waits.
  virtual DirectoryChanges Collect() = 0;
};

std::unique_ptr<DirectoryWatch> MakeDirectoryWatch();

}  // namespace brenko
