// Directory change notification on Win32: one change-notification handle per
// watched directory, all of them polled without waiting, 64 at a time.
#include "platform/dir_watch.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace brenko {

namespace {

// Entries created, deleted or renamed; a file's content changing is not
// asked for, since it does not change what a listing would find.
constexpr DWORD kNameChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;

bool IsExistingDirectory(const char* path) {
  DWORD attrs = GetFileAttributesA(path);
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

class Win32DirectoryWatch : public DirectoryWatch {
 public:
  ~Win32DirectoryWatch() override {
    for (HANDLE h : handles_) FindCloseChangeNotification(h);
  }

  int Add(const char* dir) override {
    // The system wants a full path; resolving it here keeps the meaning the
    // path has now, in the program's working directory.
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(dir, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return -1;
    HANDLE h = FindFirstChangeNotificationA(full, FALSE, kNameChanges);
    if (h == INVALID_HANDLE_VALUE) return -1;
    int id = NewId();
    handles_.push_back(h);
    watches_.push_back({id, full});
    return id;
  }

  void Remove(int id) override {
    for (size_t i = 0; i < watches_.size(); ++i) {
      if (watches_[i].id == id) {
        Close(i);
        return;
      }
    }
  }

  DirectoryChanges Collect() override {
    DirectoryChanges changes;
    std::vector<size_t> gone;
    for (size_t i : Signalled()) {
      if (Rearm(i)) {
        changes.touched.push_back(watches_[i].id);
      } else {
        changes.ended.push_back(watches_[i].id);
        gone.push_back(i);
      }
    }
    // Highest index first: closing one moves the last watch into its place.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) Close(*it);
    return changes;
  }

 private:
  struct Watch {
    int id;
    std::string path;  // full path, to tell a change from the directory going away
  };

  int NewId() {
    if (freeIds_.empty()) return nextId_++;
    int id = freeIds_.back();
    freeIds_.pop_back();
    return id;
  }

  // Indexes of the signalled handles, in ascending order.
  std::vector<size_t> Signalled() const {
    std::vector<size_t> found;
    for (size_t start = 0; start < handles_.size(); start += MAXIMUM_WAIT_OBJECTS) {
      size_t count = handles_.size() - start;
      if (count > MAXIMUM_WAIT_OBJECTS) count = MAXIMUM_WAIT_OBJECTS;
      SignalledInChunk(start, count, &found);
    }
    return found;
  }

  // A wait names only the lowest signalled handle, so each chunk is asked
  // again from just past the one it named.
  void SignalledInChunk(size_t start, size_t count, std::vector<size_t>* found) const {
    size_t from = 0;
    while (from < count) {
      DWORD left = DWORD(count - from);
      DWORD r = WaitForMultipleObjects(left, &handles_[start + from], FALSE, 0);
      if (r == WAIT_TIMEOUT) return;
      if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + left) {
        from += r - WAIT_OBJECT_0;
        found->push_back(start + from);
        ++from;
        continue;
      }
      // The wait failed as a whole (a handle the system no longer takes):
      // ask each handle of the rest alone, so the faulty one is found and
      // ends rather than hiding the changes of its neighbours.
      for (; from < count; ++from) {
        if (WaitForSingleObject(handles_[start + from], 0) != WAIT_TIMEOUT)
          found->push_back(start + from);
      }
    }
  }

  // Watches on after a change; false when the watch has to end. A deleted
  // directory completes its notification too, so the path is looked at
  // before the handle is armed again.
  bool Rearm(size_t i) {
    if (!IsExistingDirectory(watches_[i].path.c_str())) return false;
    return FindNextChangeNotification(handles_[i]) != 0;
  }

  void Close(size_t i) {
    FindCloseChangeNotification(handles_[i]);
    freeIds_.push_back(watches_[i].id);
    if (i + 1 != handles_.size()) {
      handles_[i] = handles_.back();
      watches_[i] = std::move(watches_.back());
    }
    handles_.pop_back();
    watches_.pop_back();
  }

  std::vector<HANDLE> handles_;  // in one array, as the wait takes them
  std::vector<Watch> watches_;   // watches_[i] belongs to handles_[i]
  std::vector<int> freeIds_;
  int nextId_ = 0;
};

}  // namespace

std::unique_ptr<DirectoryWatch> MakeDirectoryWatch() {
  return std::make_unique<Win32DirectoryWatch>();
}

}  // namespace brenko
