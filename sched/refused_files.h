// Outbox files a far station refused during this run. Its answer will not
// change while the file stays as it is, so such a file is not offered again
// (no call is placed for it, the files behind it go) until its size or
// modification time changes.
#pragma once
#include <map>
#include <mutex>
#include <string>

#include "platform/files.h"

namespace brenko {

class RefusedFiles {
 public:
  // The file at `path` (an outbox path, so one station's) as it is now.
  void Remember(const std::string& path);
  bool IsRefused(const std::string& path, const FileStamp& now) const;

 private:
  mutable std::mutex mutex_;  // the call thread remembers, the check timer asks
  std::map<std::string, FileStamp> files_;
};

}  // namespace brenko
