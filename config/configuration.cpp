// Start-up's load and the settings dialog's save of key, settings and
// stations. Nothing in config.bin says which key scrambled it, so loading
// trusts no count it reads: the table is bounded by what the file holds.
#include "config/configuration.h"

#include "config/pair_key_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "config/config_file.h"
#include "config/directory_lock.h"
#include "config/key_store.h"
#include "config/pair_key_file.h"
#include "config/scramble.h"
#include "platform/files.h"

namespace brenko {

namespace {

constexpr int64_t kSettingsSize = sizeof(SettingsBlock);
constexpr int64_t kRecordSize = sizeof(StationRecord);
// ScrambleBlock takes the whole table as one run of a 32-bit length.
constexpr int64_t kMostRecords = std::numeric_limits<int32_t>::max() / kRecordSize;

template <size_t N>
void Terminate(char (&text)[N]) { text[N - 1] = 0; }

// The records that follow the settings block, at most `announced` and at
// most as many as the file holds whole.
StationList ReadStations(FileHandle& file, int32_t announced, const char* key, bool& exact) {
  const int64_t fileLength = file.Size();
  int64_t held = fileLength > kSettingsSize ? (fileLength - kSettingsSize) / kRecordSize : 0;
  int64_t wanted = std::clamp<int64_t>(announced, 0, std::min(held, kMostRecords));
  exact = announced >= 0 && wanted == announced &&
          fileLength == kSettingsSize + int64_t(announced) * kRecordSize;
  StationList stations(size_t(wanted), StationRecord{});
  if (wanted == 0) return stations;
  int64_t moved = ReadConfigAt(file, kSettingsSize, stations.data(), wanted * kRecordSize);
  int64_t whole = moved / kRecordSize;
  if (whole < wanted) {
    exact = false;
    stations.resize(size_t(whole));
  }
  ScrambleBlock(stations.data(), key, int32_t(whole * kRecordSize));
  // A foreign key leaves texts without their zero.
  for (StationRecord& r : stations) r = Terminated(r);
  return stations;
}

LoadResult LoadSettingsAndStations(Configuration& config, StationList& stations,
                                   const ConfigErrorSink& errors) {
  std::unique_ptr<FileHandle> file = OpenConfigForLoad(config.programDir, errors);
  if (!file) return LoadResult::Unreadable;
  SettingsBlock block{};
  int64_t moved = ReadConfigAt(*file, 0, &block, kSettingsSize);
  if (moved == 0) return LoadResult::Empty;
  if (moved < kSettingsSize) return LoadResult::Damaged;
  ScrambleBlock(&block, config.encryptionKey, int32_t(kSettingsSize));
  Terminate(block.portName);
  config.settings = block;
  bool exact = false;
  stations = ReadStations(*file, block.stationCount, config.encryptionKey, exact);
  return exact ? LoadResult::Loaded : LoadResult::Damaged;
}

// config.bin as one piece: the settings block and the table, each
// scrambled as its own run.
std::string FileImage(const SettingsBlock& settings, const StationList& table, const char* key) {
  SettingsBlock block = settings;
  ScrambleBlock(&block, key, int32_t(kSettingsSize));
  StationList copy = table;
  ScrambleBlock(copy.data(), key, int32_t(int64_t(copy.size()) * kRecordSize));
  std::string image(reinterpret_cast<const char*>(&block), size_t(kSettingsSize));
  image.append(reinterpret_cast<const char*>(copy.data()), copy.size() * size_t(kRecordSize));
  return image;
}

}  // namespace

int Configuration::UsableCount(const StationList& table) const {
  return int(std::clamp<int64_t>(settings.stationCount, 0, int64_t(table.size())));
}

void Configuration::UseStations(StationList list) {
  settings.stationCount = int32_t(list.size());
  stations.Replace(std::move(list));
}

LoadResult LoadConfiguration(Configuration& config, const ConfigErrorSink& errors) {
  LoadKey(config.programDir, config.encryptionKey);
  config.encryptionKey[sizeof config.encryptionKey - 1] = 0;
  config.settings = SettingsBlock{};
  StationList stations;
  LoadResult result = LoadSettingsAndStations(config, stations, errors);
  // The program never runs with an empty table.
  if (stations.empty()) stations.push_back(StationRecord{});
  config.UseStations(std::move(stations));
  return result;
}

LoadResult LoadUnderLock(Configuration& config, const ConfigErrorSink& errors) {
  std::string why;
  std::unique_ptr<UpdateLock> lock = LockProgramDirectory(config.programDir, LockKind::Shared, why);
  return LoadConfiguration(config, errors);
}

bool SaveConfiguration(Configuration& config, const ConfigErrorSink& errors) {
  char path[256] = {};
  if (!ProgramFilePath(path, sizeof path)) path[0] = 0;
  return SaveConfiguration(config, path, errors);
}

bool SaveConfiguration(Configuration& config, const char* programPath, const ConfigErrorSink& errors) {
  // The pair keys follow a new key, or every paired call would be refused.
  char stored[sizeof config.encryptionKey] = {};
  LoadKey(config.programDir, stored);
  stored[sizeof stored - 1] = 0;
  if (std::string why; !RescramblePairKeys(config.programDir, stored, config.encryptionKey, why)) {
    errors(why.c_str());
    return false;
  }
  StoreKey(config.programDir, config.encryptionKey);
  // Without a known program file there is nothing to start at log-on.
  if (!config.settings.autoStart || programPath[0]) {
    SetAutostart(config.settings.autoStart != 0, programPath, config.programDir);
  }

  StationSnapshot table = config.stations.Snapshot();
  config.settings.stationCount = int32_t(table->size());
  // Settings and stations in one replacement: a save that stops half-way
  // must never leave the settings block alone, the table lost.
  const std::string image = FileImage(config.settings, *table, config.encryptionKey);
  return ReplaceConfigFile(config.programDir, image.data(), int64_t(image.size()), errors);
}

}  // namespace brenko
