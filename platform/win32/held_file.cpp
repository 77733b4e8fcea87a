// Holding an outbox file on Win32: a handle that shares nothing but
// deletion. Its open fails while any other handle may write (or read) the
// file, and while it is open no other program can open the file to write,
// so nothing can change it between the first read and the deletion.
#include "platform/held_file.h"

#include <windows.h>

#include "platform/win32/file_handle.h"

namespace brenko {

namespace {

class SharedForDeletionOnly : public HeldFile {
 public:
  explicit SharedForDeletionOnly(HANDLE h) : file_(FileOfHandle(h)) {}

  FileHandle& file() override { return *file_; }
  bool watched() const override { return true; }

  // The delete goes through a second handle, which our sharing lets open;
  // the file goes when this one closes.
  Removal DeleteDelivered(const char* path, const FileIdentity& expected) override {
    Removal result = DeleteIfUnchanged(path, expected);
    file_.reset();
    return result;
  }

 private:
  std::unique_ptr<FileHandle> file_;
};

}  // namespace

Hold HoldForSending(const char* path, std::unique_ptr<HeldFile>& held) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? Hold::InUse
                                                                             : Hold::Failed;
  }
  held = std::make_unique<SharedForDeletionOnly>(h);
  return Hold::Held;
}

}  // namespace brenko
