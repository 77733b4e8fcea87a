#include "sched/refused_files.h"

namespace brenko {

void RefusedFiles::Remember(const std::string& path) {
  FileStamp stamp;
  if (!ReadFileStamp(path.c_str(), stamp)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  files_[path] = stamp;
}

bool RefusedFiles::IsRefused(const std::string& path, const FileStamp& now) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = files_.find(path);
  return it != files_.end() && it->second == now;
}

}  // namespace brenko
