// config.bin: opened once for a load and replaced whole by a save, never
// shared, always in the program's directory whatever the current directory is.
#include "config/config_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/busy_patience.h"
#include "platform/files.h"
#include "platform/text.h"

namespace brenko {

namespace {

constexpr char kFileName[] = "config.bin";

// `why`, when known, follows the program's own words on a line of its own.
void ReportOpenFailure(const ConfigErrorSink& errors, const std::string& why = {}) {
  std::string text = "Ошибка работы с файлом настроек";
  if (!why.empty()) text += "\n" + why;
  if (errors) {
    errors(text.c_str());
  } else {
    std::fprintf(stderr, "%s\n", Cp1251ToUtf8(text).c_str());
  }
}

std::unique_ptr<FileHandle> OpenConfig(const char* dir, FileOpen how, int busyPatienceMs) {
  char path[256];
  if (!ConfigFilePath(dir, path)) return nullptr;
  return OpenFile(path, how, FileShare::None, /*ownerOnly=*/true, busyPatienceMs);
}

}  // namespace

// A short count means the end of the file or an error; the caller tells by comparing it with `n`.
int64_t ReadConfigAt(FileHandle& file, int64_t offset, void* buffer, int64_t n) {
  if (!file.Seek(offset)) return 0;
  auto* p = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < n) {
    // Chunks of at most 1 MiB keep the narrowing to int in range: 2.5 MiB goes as 1048576, 1048576
    // and 524288 bytes.
    int chunk = int(n - done > (1 << 20) ? (1 << 20) : n - done);
    int r = file.Read(p + done, chunk);
    if (r <= 0) break;
    done += r;
  }
  return done;
}

bool ConfigFilePath(const char* dir, char out[256]) {
  // An empty directory would put the file in a root or the current
  // directory; neither is the program's.
  if (dir[0] == 0) return false;
  std::string path = JoinPath(dir, kFileName);
  // The final zero counts too: 255 characters fit, 256 do not.
  if (path.size() + 1 > 256) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

std::unique_ptr<FileHandle> OpenConfigForLoad(const char* dir, const ConfigErrorSink& errors) {
  std::unique_ptr<FileHandle> file = OpenConfig(dir, FileOpen::ReadWrite, kConfigBusyPatienceMs);
  if (!file) ReportOpenFailure(errors);
  return file;
}

bool ReplaceConfigFile(const char* dir, const void* data, int64_t size, const ConfigErrorSink& errors) {
  char path[256];
  std::string why;
  if (ConfigFilePath(dir, path) && ReplaceFileContent(path, data, size, kConfigBusyPatienceMs, why)) return true;
  ReportOpenFailure(errors, why);
  return false;
}

}  // namespace brenko
