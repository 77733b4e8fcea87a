/*
 * Tallies a directory's files one by one while others may add or remove them, so the totals are no
 * snapshot.
 */
#include "sched/queue_count.h"

#include <algorithm>

#include "platform/files.h"

namespace brenko {

FileQueue CountQueue(const std::string& dir) {
  FileQueue queue;
  if (dir.empty()) return queue;
  ListDirectory(dir.c_str(), [&](const DirEntry& entry) {
    if (entry.isDirectory) return true;
    const std::string path = JoinPath(dir, entry.name);
    FileStamp stamp;
    if (!ReadFileStamp(path.c_str(), stamp)) return true;  // gone since the listing
    ++queue.files;
    queue.bytes += stamp.size;
    int64_t ms = 0;
    // A file whose age cannot be read is still counted above; 1999 ms gives 1 s.
    if (SinceLastWrite(path.c_str(), ms)) queue.oldestAgeSeconds = std::max(queue.oldestAgeSeconds, ms / 1000);
    return true;
  });
  return queue;
}

}  // namespace brenko
