// config.bin: opened for each operation, never shared, always in the
// program's directory whatever the current directory is.
#include "config/config_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/records.h"
#include "platform/files.h"
#include "platform/text.h"

namespace brenko {

namespace {

constexpr int64_t kSettingsSize = sizeof(SettingsBlock);
constexpr int64_t kRecordSize = sizeof(StationRecord);
constexpr char kFileName[] = "config.bin";
// A save or a load holds the file for a few milliseconds; a holder that
// keeps it this long is another program, and waiting longer helps nobody.
constexpr int kBusyPatienceMs = 3000;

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

std::unique_ptr<FileHandle> OpenConfig(const char* dir, FileOpen how, int busyPatienceMs = 0) {
  char path[256];
  if (!ConfigFilePath(dir, path)) return nullptr;
  return OpenFile(path, how, FileShare::None, /*ownerOnly=*/true, busyPatienceMs);
}

}  // namespace

int64_t ReadConfigAt(FileHandle& file, int64_t offset, void* buffer, int64_t n) {
  if (!file.Seek(offset)) return 0;
  auto* p = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < n) {
    int chunk = int(n - done > (1 << 20) ? (1 << 20) : n - done);
    int r = file.Read(p + done, chunk);
    if (r <= 0) break;
    done += r;
  }
  return done;
}

namespace {

int64_t WriteAt(FileHandle& file, int64_t offset, const void* data, int64_t n) {
  if (!file.Seek(offset)) return 0;
  const auto* p = static_cast<const char*>(data);
  int64_t done = 0;
  while (done < n) {
    int chunk = int(n - done > (1 << 20) ? (1 << 20) : n - done);
    int w = file.Write(p + done, chunk);
    if (w <= 0) break;
    done += w;
  }
  return done;
}

FileOpen OpeningOf(int operation) {
  return operation == CONFIG_WRITE_SETTINGS ? FileOpen::CreateAlways : FileOpen::ReadWrite;
}

}  // namespace

bool ConfigFilePath(const char* dir, char out[256]) {
  // An empty directory would put the file in a root or the current
  // directory; neither is the program's.
  if (dir[0] == 0) return false;
  std::string path = JoinPath(dir, kFileName);
  if (path.size() + 1 > 256) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

bool ConfigFile(const char* dir, void* buffer, int32_t count, int operation,
                const ConfigErrorSink& errors, int64_t* moved) {
  if (moved) *moved = 0;
  if (operation < CONFIG_READ_SETTINGS || operation > CONFIG_WRITE_STATIONS) return false;
  std::unique_ptr<FileHandle> file = OpenConfig(dir, OpeningOf(operation));
  if (!file) {
    ReportOpenFailure(errors);
    return false;
  }
  int64_t done = 0;
  switch (operation) {
    case CONFIG_READ_SETTINGS:
      done = ReadConfigAt(*file, 0, buffer, kSettingsSize);
      break;
    case CONFIG_WRITE_SETTINGS:
      done = WriteAt(*file, 0, buffer, kSettingsSize);
      break;
    case CONFIG_READ_STATIONS:
      if (count > 0) done = ReadConfigAt(*file, kSettingsSize, buffer, count * kRecordSize);
      break;
    case CONFIG_WRITE_STATIONS:
      if (count == 0) return true;
      if (count > 0) done = WriteAt(*file, kSettingsSize, buffer, count * kRecordSize);
      break;
  }
  if (moved) *moved = done;
  return done > 0;
}

int64_t ConfigFileLength(const char* dir) {
  std::unique_ptr<FileHandle> file = OpenConfig(dir, FileOpen::ReadExisting);
  return file ? file->Size() : -1;
}

std::unique_ptr<FileHandle> OpenConfigForLoad(const char* dir, const ConfigErrorSink& errors) {
  std::unique_ptr<FileHandle> file = OpenConfig(dir, FileOpen::ReadWrite, kBusyPatienceMs);
  if (!file) ReportOpenFailure(errors);
  return file;
}

bool ReplaceConfigFile(const char* dir, const void* data, int64_t size, const ConfigErrorSink& errors) {
  char path[256];
  std::string why;
  if (ConfigFilePath(dir, path) && ReplaceFileContent(path, data, size, kBusyPatienceMs, why)) return true;
  ReportOpenFailure(errors, why);
  return false;
}

}  // namespace brenko
