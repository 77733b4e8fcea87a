// Files and directories as the program uses them. Paths and names are
// CP1251 text, as everywhere inside the program; the POSIX implementation
// converts to and from UTF-8 at the system's edge.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace brenko {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

struct DirEntry {
  std::string name;          // CP1251; empty when `representable` is false
  bool isDirectory = false;
  bool representable = true; // false: the system's name has no CP1251 form
  std::string systemName;    // the name as the system spells it (for log lines)
};

// Lists the entries of `dir` (the "dir\*" pattern) in the order the system
// returns them, until `visit` returns false. False when `dir` cannot be listed.
bool ListDirectory(const char* dir, const std::function<bool(const DirEntry&)>& visit);

enum class FileOpen {
  ReadExisting,   // reading only; must exist (OPEN_EXISTING)
  ReadWrite,      // reading and writing; created when missing (OPEN_ALWAYS)
  CreateAlways,   // reading and writing; truncated or created (CREATE_ALWAYS)
};
enum class FileShare { None, Read };

// What tells one version of a file from the next: its size and when it was
// last written (in the system's own units).
struct FileStamp {
  int64_t size = -1;
  int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};

// Which file a name or handle leads to, with its stamp: the same identity
// seen later means nobody replaced, grew, cut or rewrote the file meanwhile.
// Device and inode on POSIX, volume serial and file index on Win32.
struct FileIdentity : FileStamp {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

class FileHandle {
 public:
  virtual ~FileHandle() = default;
  virtual int Read(void* buf, int n) = 0;          // bytes read, 0 at the end, -1 on error
  virtual int Write(const void* data, int n) = 0;  // bytes written, -1 on error
  virtual bool Seek(int64_t offset) = 0;           // from the start
  virtual bool SeekEnd() = 0;
  virtual int64_t Size() = 0;                      // -1 on error
  virtual bool Sync() = 0;                         // data reaches the disk
  virtual bool Identify(FileIdentity& out) = 0;
};

// `ownerOnly`: a file created here is readable by its owner alone (POSIX
// mode 0600, for config.bin); otherwise the usual mode under the umask.
// `busyPatienceMs`: a file that another holder keeps unshared is tried again
// for that long before the open fails, so a reader meets a save in progress
// with a short wait rather than an error.
std::unique_ptr<FileHandle> OpenFile(const char* path, FileOpen how, FileShare share,
                                     bool ownerOnly = false, int busyPatienceMs = 0);
bool DeleteFilePath(const char* path);

enum class Removal {
  Deleted,
  Missing,  // nothing by that name (any more)
  Changed,  // the name now leads to another file, or to other content
  Failed,   // it stays: no right to delete it, or it is in use
};
// Deletes `path` only while it still leads to the file `expected` names, as
// it was then.
Removal DeleteIfUnchanged(const char* path, const FileIdentity& expected);
// How long ago the file at `path` was last written, by the system's clock;
// negative when its time lies ahead. False when it cannot be looked at.
bool SinceLastWrite(const char* path, int64_t& ms);
// Copies without overwriting: false when `to` exists.
bool CopyFileNoOverwrite(const char* from, const char* to);
// Renames; false (and nothing changes) when `to` exists. The new name is on
// the disk when it returns.
bool RenameNoOverwrite(const char* from, const char* to);
// Puts `size` bytes in place of the file at `path` in one step: they go to
// a new file in the same directory, reach the disk, and only then take the
// old file's name, so a reader, a failed write or a stop at any instant
// leaves the old content or the new, each whole. A new file is readable by
// its owner alone (POSIX mode 0600). Waits up to `busyPatienceMs` while another
// holder keeps the old file unshared. False, with the old file untouched and
// no new file left behind, when anything fails.
// On POSIX the new file keeps the old one's owner, group and mode (a new
// file made by the superuser goes to the directory's owner); when the
// system refuses that owner the old file stays, and `why` says so.
bool ReplaceFileContent(const char* path, const void* data, int64_t size, int busyPatienceMs);
// Appends `bytes` in one write at the file's end (created when missing,
// for the owner and its group on POSIX): two writers' lines never mix, and
// a file renamed away by a rotation is followed by a new one at `path`.
bool AppendToFile(const char* path, const std::string& bytes);
bool ReplaceFileContent(const char* path, const void* data, int64_t size, int busyPatienceMs, std::string& why);
// As ReplaceFileContent, for what other users' programs read (a status page,
// a metrics file): a new file is readable by anyone the process's file
// creation mask allows (POSIX: 0644 less the umask).
bool ReplaceSharedFileContent(const char* path, const void* data, int64_t size, int busyPatienceMs);
// Takes one piece of a content as it is made; false when it cannot.
using ContentPieceSink = std::function<bool(const void* data, size_t size)>;
// As ReplaceSharedFileContent, the content made by `make` piece by piece as
// it goes to the new file, so nothing holds it whole; a false from `make`
// fails the replacement as a failed write does.
bool ReplaceSharedFileContentBy(const char* path, const std::function<bool(const ContentPieceSink&)>& make,
                                int busyPatienceMs);
bool PathExists(const char* path);
// False when `path` names no file (or a directory). Read by the name alone,
// so a file another holder keeps unshared has a stamp too.
bool ReadFileStamp(const char* path, FileStamp& stamp);
bool IsDirectory(const char* path);
// Creates a directory; `hidden` asks the system to keep it out of sight.
bool MakeDirectory(const char* path, bool hidden);
// The program file's full path.
bool ProgramFilePath(char* buf, size_t size);
bool CurrentDirectory(char* buf, size_t size);
bool ChangeDirectory(const char* dir);
// True for a directory text that already ends at a root ("C:\", "/"), to
// which a file name is joined without a further separator.
bool IsRootDirectory(const char* dir);
// `name` inside `dir`: one separator between them, none after a root
// ("/" + "x" is "/x", "C:\" + "x" is "C:\x"). An empty `dir` is the
// caller's to refuse: the result would name a root.
inline std::string JoinPath(const std::string& dir, const std::string& name) {
  return IsRootDirectory(dir.c_str()) ? dir + name : dir + kPathSeparator + name;
}

}  // namespace brenko
