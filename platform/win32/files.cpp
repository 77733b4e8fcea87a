// Files and directories on Win32. The ANSI calls take and give names in the
// ANSI code page (1251 on the systems we run on), the program's own text.
#include "platform/files.h"

#include <windows.h>

#include "platform/win32/file_handle.h"

#include <cstdio>
#include <cstring>

namespace brenko {

namespace {

int64_t Join(DWORD high, DWORD low) { return int64_t((uint64_t(high) << 32) | low); }

FileStamp StampOf(DWORD sizeHigh, DWORD sizeLow, const FILETIME& lastWrite) {
  FileStamp stamp;
  stamp.size = Join(sizeHigh, sizeLow);
  stamp.modified = Join(lastWrite.dwHighDateTime, lastWrite.dwLowDateTime);
  return stamp;
}

bool IdentifyHandle(HANDLE h, FileIdentity& out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  static_cast<FileStamp&>(out) = StampOf(info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
  out.volume = info.dwVolumeSerialNumber;
  out.file = uint64_t(Join(info.nFileIndexHigh, info.nFileIndexLow));
  return true;
}

class Win32File : public FileHandle {
 public:
  explicit Win32File(HANDLE h) : h_(h) {}
  ~Win32File() override { CloseHandle(h_); }

  int Read(void* buf, int n) override {
    if (n <= 0) return 0;
    DWORD got = 0;
    if (!ReadFile(h_, buf, DWORD(n), &got, nullptr)) return -1;
    return int(got);
  }
  int Write(const void* data, int n) override {
    const char* p = static_cast<const char*>(data);
    int done = 0;
    while (done < n) {
      DWORD put = 0;
      if (!WriteFile(h_, p + done, DWORD(n - done), &put, nullptr) || put == 0)
        return done ? done : -1;
      done += int(put);
    }
    return done;
  }
  bool Seek(int64_t offset) override { return MoveTo(offset, FILE_BEGIN); }
  bool SeekEnd() override { return MoveTo(0, FILE_END); }
  int64_t Size() override {
    LARGE_INTEGER size;
    return GetFileSizeEx(h_, &size) ? int64_t(size.QuadPart) : -1;
  }
  bool Sync() override { return FlushFileBuffers(h_) != 0; }
  bool Identify(FileIdentity& out) override { return IdentifyHandle(h_, out); }

 private:
  bool MoveTo(int64_t offset, DWORD from) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return SetFilePointerEx(h_, distance, nullptr, from) != 0;
  }

  HANDLE h_;
};

// The errors of a file that another handle keeps without sharing, or that
// is being replaced at this moment.
bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

DWORD Disposition(FileOpen how) {
  switch (how) {
    case FileOpen::ReadExisting: return OPEN_EXISTING;
    case FileOpen::ReadWrite: return OPEN_ALWAYS;
    case FileOpen::CreateAlways: return CREATE_ALWAYS;
  }
  return OPEN_EXISTING;
}

// "dir\*", or "dir*" when dir already ends at a separator; false when it
// does not fit the system's path limit. An empty directory text is not the
// current directory (its pattern would list the drive root): as on POSIX, it
// names nothing.
bool ListPattern(const char* dir, char out[MAX_PATH]) {
  size_t n = std::strlen(dir);
  if (n == 0) return false;
  bool separated = dir[n - 1] == '\\' || dir[n - 1] == '/';
  int written = std::snprintf(out, MAX_PATH, separated ? "%s*" : "%s\\*", dir);
  return written > 0 && written < MAX_PATH;
}

}  // namespace

std::unique_ptr<FileHandle> FileOfHandle(HANDLE h) { return std::make_unique<Win32File>(h); }

bool ListDirectory(const char* dir, const std::function<bool(const DirEntry&)>& visit) {
  char pattern[MAX_PATH];
  if (!ListPattern(dir, pattern)) return false;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    DirEntry entry;
    entry.systemName = found.cFileName;
    entry.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A name with no ANSI form comes back with '?' in place of what is
    // missing; '?' is never part of a real file name, and that name would
    // open nothing (or the wrong file), so it is reported as such.
    entry.representable = std::strchr(found.cFileName, '?') == nullptr;
    if (entry.representable) entry.name = found.cFileName;
    if (!visit(entry)) break;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return true;
}

std::unique_ptr<FileHandle> OpenFile(const char* path, FileOpen how, FileShare share, bool,
                                     int busyPatienceMs) {
  DWORD access = how == FileOpen::ReadExisting ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  DWORD sharing = share == FileShare::Read ? FILE_SHARE_READ : 0;
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG(busyPatienceMs > 0 ? busyPatienceMs : 0);
  for (;;) {
    HANDLE h = CreateFileA(path, access, sharing, nullptr, Disposition(how), FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) return std::make_unique<Win32File>(h);
    if (!HeldByAnother(GetLastError()) || GetTickCount64() >= deadline) return nullptr;
    Sleep(10);
  }
}

bool DeleteFilePath(const char* path) { return DeleteFileA(path) != 0; }

// The look and the delete go through one handle that lets nobody write,
// rename or delete the file in between.
Removal DeleteIfUnchanged(const char* path, const FileIdentity& expected) {
  HANDLE h = CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Removal::Missing
                                                                          : Removal::Failed;
  }
  FileIdentity now;
  Removal result = Removal::Changed;
  if (!IdentifyHandle(h, now)) {
    result = Removal::Failed;
  } else if (now == expected) {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    result = SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone)
                 ? Removal::Deleted
                 : Removal::Failed;
  }
  CloseHandle(h);
  return result;
}

bool SinceLastWrite(const char* path, int64_t& ms) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const int64_t written = Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
  ms = (Join(now.dwHighDateTime, now.dwLowDateTime) - written) / 10'000;  // 100 ns units
  return true;
}

bool CopyFileNoOverwrite(const char* from, const char* to) {
  return CopyFileA(from, to, TRUE) != 0;
}

// MoveFileA never replaces an existing target.
// Written through: a receiver confirms a file once it is moved, and the move
// must outlast a power loss.
bool RenameNoOverwrite(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH) != 0;
}

namespace {

// The directory part of `path` with its separator ("C:\" for a file in a
// root), where the replacement is written so that the move stays a rename.
bool DirectoryOf(const char* path, char out[MAX_PATH]) {
  const char* slash = std::strrchr(path, '\\');
  const char* other = std::strrchr(path, '/');
  if (other && (!slash || other > slash)) slash = other;
  size_t n = slash ? size_t(slash - path) + 1 : 0;
  if (n == 0) {
    std::strcpy(out, ".\\");
    return true;
  }
  if (n >= MAX_PATH) return false;
  std::memcpy(out, path, n);
  out[n] = 0;
  return true;
}

bool WriteWhole(HANDLE h, const void* data, int64_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD chunk = size > (1 << 20) ? DWORD(1 << 20) : DWORD(size);
    DWORD put = 0;
    if (!WriteFile(h, p, chunk, &put, nullptr) || put == 0) return false;
    p += put;
    size -= put;
  }
  return true;
}

bool WriteNewFile(const char* temp, const std::function<bool(const ContentPieceSink&)>& make) {
  HANDLE h = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool written = make([h](const void* data, size_t size) { return WriteWhole(h, data, int64_t(size)); }) &&
                 FlushFileBuffers(h);
  return CloseHandle(h) && written;
}

bool Replace(const char* path, const std::function<bool(const ContentPieceSink&)>& make, int busyPatienceMs) {
  char dir[MAX_PATH], temp[MAX_PATH];
  if (!DirectoryOf(path, dir) || GetTempFileNameA(dir, "cfg", 0, temp) == 0) return false;
  if (!WriteNewFile(temp, make)) {
    DeleteFileA(temp);
    return false;
  }
  // A reader's unshared handle on the old file makes the move fail until it
  // closes; it is only ever held for the length of one read.
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG(busyPatienceMs > 0 ? busyPatienceMs : 0);
  for (;;) {
    if (MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    if (!HeldByAnother(GetLastError()) || GetTickCount64() >= deadline) break;
    Sleep(10);
  }
  DeleteFileA(temp);
  return false;
}

}  // namespace

// The owner stays as Windows keeps it; the message box says the rest.
bool ReplaceFileContent(const char* path, const void* data, int64_t size, int busyPatienceMs, std::string&) {
  return ReplaceFileContent(path, data, size, busyPatienceMs);
}

bool ReplaceFileContent(const char* path, const void* data, int64_t size, int busyPatienceMs) {
  return Replace(path, [data, size](const ContentPieceSink& put) { return put(data, size_t(size)); }, busyPatienceMs);
}

// A new file takes its directory's inherited rights, as every other does.
bool ReplaceSharedFileContent(const char* path, const void* data, int64_t size, int busyPatienceMs) {
  return ReplaceFileContent(path, data, size, busyPatienceMs);
}

bool ReplaceSharedFileContentBy(const char* path, const std::function<bool(const ContentPieceSink&)>& make,
                                int busyPatienceMs) {
  return Replace(path, make, busyPatienceMs);
}

// FILE_APPEND_DATA alone: every write goes to the end, as one.
bool AppendToFile(const char* path, const std::string& bytes) {
  HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  return CloseHandle(h) && ok;
}

bool PathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool ReadFileStamp(const char* path, FileStamp& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &d) ||
      (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  stamp = StampOf(d.nFileSizeHigh, d.nFileSizeLow, d.ftLastWriteTime);
  return true;
}

bool IsDirectory(const char* path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeDirectory(const char* path, bool hidden) {
  if (!CreateDirectoryA(path, nullptr))
    return GetLastError() == ERROR_ALREADY_EXISTS && IsDirectory(path);
  if (hidden) SetFileAttributesA(path, FILE_ATTRIBUTE_HIDDEN);
  return true;
}

bool ProgramFilePath(char* buf, size_t size) {
  if (size == 0) return false;
  DWORD n = GetModuleFileNameA(nullptr, buf, DWORD(size));
  // A path that filled the buffer was cut short.
  return n > 0 && n < size;
}

bool CurrentDirectory(char* buf, size_t size) {
  DWORD n = GetCurrentDirectoryA(DWORD(size), buf);
  return n > 0 && n < size;
}

bool ChangeDirectory(const char* dir) { return SetCurrentDirectoryA(dir) != 0; }

// The system's current directory is always absolute, so three characters
// can only be a drive root such as "C:\".
bool IsRootDirectory(const char* dir) { return std::strlen(dir) == 3 && dir[2] == '\\'; }

}  // namespace brenko
