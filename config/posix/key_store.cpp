// The key and the autostart entry on POSIX: the key's stored (scrambled)
// form in the program directory's `key` file when there is one, else in
// $XDG_CONFIG_HOME/brenko-terminal/key; autostart as an XDG autostart
// entry. Failures are silent, as the registry's are on Windows.
#include "config/key_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/field_text.h"
#include "platform/files.h"
#include "platform/posix/file_owner.h"
#include "platform/posix/system_paths.h"
#include "platform/text.h"

namespace brenko {

namespace {

constexpr char kAutostartFile[] = "brenko-terminal.desktop";

bool MakeDirectories(const std::string& dir) {
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// Replaces `path` whole, with the old file's owner and mode (a new one:
// 0600): a crash leaves the old file or the new one, never half of either.
bool WriteFileAtomically(const std::string& path, const std::string& content) {
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600, a name of its own
  if (fd < 0) return false;
  std::string why;
  bool ok = TakeOwnerOf(fd, path, why);
  size_t done = 0;
  while (ok && done < content.size()) {
    ssize_t w = write(fd, content.data() + done, content.size() - done);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    if (ok) done += size_t(w);
  }
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

// One argument of an Exec line: quoted, then escaped as a string value
// (so a backslash in the path is written as four).
std::string ExecArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      case '%': value += "%%"; break;  // not a field code
      default: value += c;
    }
  }
  return value;
}

}  // namespace

std::string KeyStoreName(const char* programDir) { return StationFilePath(programDir, "key"); }

void LoadKey(const char* programDir, char key[256]) {
  std::memset(key, 0, 256);
  std::string path = StationFilePath(programDir, "key");
  if (path.empty()) return;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // First run: the store starts with an empty key.
    if (errno == ENOENT && MakeDirectories(path.substr(0, path.rfind('/'))))
      WriteFileAtomically(path, "");
    return;
  }
  size_t done = 0;
  while (done < 255) {
    ssize_t r = read(fd, key + done, 255 - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += size_t(r);
  }
  close(fd);
  key[255] = 0;
  // The stored form ends at its first zero; nothing behind it is key.
  size_t length = std::strlen(key);
  std::memset(key + length, 0, 256 - length);
}

void StoreKey(const char* programDir, const char* key) {
  std::string path = StationFilePath(programDir, "key");
  if (path.empty() || !MakeDirectories(path.substr(0, path.rfind('/')))) return;
  WriteFileAtomically(path, FieldText(key, 255));
}

void SetAutostart(bool enabled, const char* programPath, const char* programDir) {
  std::string home = XdgConfigHome();
  if (home.empty()) return;
  std::string dir = JoinPath(home, "autostart");
  std::string path = JoinPath(dir, kAutostartFile);
  if (!enabled) {
    unlink(path.c_str());  // a missing entry is already what we want
    return;
  }
  if (!programPath[0] || !MakeDirectories(dir)) return;
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Brenko terminal\n"
      "Exec=" + ExecArgument(Cp1251ToUtf8(programPath)) +
      (programDir[0] ? " --dir " + ExecArgument(Cp1251ToUtf8(programDir)) : "") + "\n"
      "Terminal=false\n";
  WriteFileAtomically(path, entry);
}

}  // namespace brenko
