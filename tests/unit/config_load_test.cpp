// Loading and saving the whole configuration, and loading files that are
// damaged, truncated or scrambled with another key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/configuration.h"
#include "config/key_store.h"
#include "config/scramble.h"
#include "platform/files.h"
#include "tests/support/config_dirs.h"

using namespace brenko;

namespace {

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

StationRecord Station(const char* name, int startHour) {
  StationRecord r{};
  std::strcpy(r.name, name);
  std::strcpy(r.inboxDir, "/srv/in");
  std::strcpy(r.outboxDir, "/srv/out");
  std::strcpy(r.phone, "5551234");
  std::strcpy(r.login, "branch");
  std::strcpy(r.password, "пароль");
  r.windowStartHour = startHour;
  r.windowEndHour = 18;
  return r;
}

SettingsBlock Settings(int32_t count) {
  SettingsBlock s{};
  s.toneDial = 1;
  std::strcpy(s.portName, "COM2");
  s.checkInterval = 60;
  s.stationCount = count;
  return s;
}

// A config.bin as the program writes it: settings, then records, each run
// scrambled on its own with the stored key.
std::string FileOf(SettingsBlock s, StationList records, const char* storedKey) {
  ScrambleBlock(&s, storedKey, 100);
  ScrambleBlock(records.data(), storedKey, int32_t(records.size() * 928));
  return Bytes(&s, 100) + Bytes(records.data(), records.size() * 928);
}

class LoadTest : public ConfigDirs {
 protected:
  void UseStoredKey(const char* typed) {
    std::strcpy(key, typed);
    ScrambleKey(key);
    StoreKey(config.programDir, key);
  }
  char key[256] = {};
};

bool TextsEnded(const StationRecord& r) {
  return !r.name[99] && !r.inboxDir[254] && !r.outboxDir[254] && !r.phone[99] && !r.login[99] &&
         !r.password[99];
}

TEST_F(LoadTest, DamagedTruncatedOrForeignFilesLoadIntoBoundedDefinedState) {
  UseStoredKey("ключ");
  char otherKey[256] = "другой";
  ScrambleKey(otherKey);
  const StationRecord a = Station("A", 8), b = Station("B", 9);
  const std::string ab = FileOf(Settings(2), {a, b}, key);

  enum First { Blank, RecordA, Unknown };
  struct Case {
    const char* what;
    std::string file;  // "-" for no file at all
    LoadResult result;
    size_t stations;   // 0: whatever the foreign count allows
    First first;
    bool keepsSettings;
  } cases[] = {
      {"no file", "-", LoadResult::Empty, 1, Blank, false},
      {"empty file", "", LoadResult::Empty, 1, Blank, false},
      {"sound file", ab, LoadResult::Loaded, 2, RecordA, true},
      {"count 0", FileOf(Settings(0), {}, key), LoadResult::Loaded, 1, Blank, true},
      {"short settings block", ab.substr(0, 99), LoadResult::Damaged, 1, Blank, false},
      {"records missing", FileOf(Settings(5), {a, b}, key), LoadResult::Damaged, 2, RecordA, true},
      {"last record cut", ab.substr(0, 100 + 928 + 500), LoadResult::Damaged, 1, RecordA, true},
      {"records beyond the count", FileOf(Settings(1), {a, b}, key), LoadResult::Damaged, 1,
       RecordA, true},
      {"negative count", FileOf(Settings(-3), {a, b}, key), LoadResult::Damaged, 1, Blank, true},
      {"huge count", FileOf(Settings(0x7FFFFFFF), {a}, key), LoadResult::Damaged, 1, RecordA,
       true},
      {"another key", FileOf(Settings(2), {a, b}, otherKey), LoadResult::Damaged, 0, Unknown,
       false},
      {"no key in store", FileOf(Settings(2), {a, b}, key), LoadResult::Damaged, 0, Unknown,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(ConfigPath());
    if (c.file != "-") WriteWholeFile(ConfigPath(), c.file);
    if (std::string(c.what) == "no key in store") StoreKey(config.programDir, "");
    config.settings.stationCount = 1234;

    LoadResult result = LoadConfiguration(config, {});

    StationSnapshot table = config.stations.Snapshot();
    EXPECT_EQ(result, c.result);
    ASSERT_GE(table->size(), 1u);
    EXPECT_EQ(config.settings.stationCount, int32_t(table->size()));
    int64_t held = c.file == "-" || c.file.size() < 100 ? 0 : int64_t(c.file.size() - 100) / 928;
    EXPECT_LE(int64_t(table->size()), std::max<int64_t>(held, 1));
    if (c.stations) {
      EXPECT_EQ(table->size(), c.stations);
    }
    EXPECT_EQ(config.settings.portName[7], 0);
    for (const StationRecord& r : *table) EXPECT_TRUE(TextsEnded(r));
    if (c.first == Blank) {
      EXPECT_EQ(Bytes(&(*table)[0], 928), std::string(928, 0));
    } else if (c.first == RecordA) {
      EXPECT_EQ(Bytes(&(*table)[0], 928), Bytes(&a, 928));
    }
    if (c.keepsSettings) {
      EXPECT_STREQ(config.settings.portName, "COM2");
    } else if (c.first == Blank) {
      EXPECT_EQ(Bytes(&config.settings, 44), std::string(44, 0));
    }
  }
}

TEST_F(LoadTest, SaveThenLoadGivesBackEveryByte) {
  UseStoredKey("Ключ-1");
  std::strcpy(config.encryptionKey, key);
  config.settings = Settings(7);  // the count follows the table
  config.settings.commConfig[12] = 0x80;
  const StationRecord a = Station("Склад", 8), b = Station("Офис", 10);
  config.stations.Replace({a, b});

  ASSERT_TRUE(SaveConfiguration(config, "/opt/brenko/brenko-terminal", {}));
  EXPECT_EQ(config.settings.stationCount, 2);
  std::string file = ReadWholeFile(ConfigPath());
  ASSERT_EQ(file.size(), 100u + 2 * 928);
  EXPECT_EQ(ModeOf(ConfigPath()), 0600u);
  EXPECT_EQ(file, FileOf(config.settings, {a, b}, key));
  // The station run starts afresh: its first byte is scrambled as the
  // settings block's first byte is.
  EXPECT_EQ(uint8_t(file[100] ^ a.name[0]), uint8_t(file[0] ^ char(config.settings.toneDial)));

  const SettingsBlock saved = config.settings;
  config.settings = SettingsBlock{};
  config.encryptionKey[0] = 0;
  config.stations.Replace({});
  EXPECT_EQ(LoadConfiguration(config, {}), LoadResult::Loaded);
  EXPECT_STREQ(config.encryptionKey, key);
  EXPECT_EQ(Bytes(&config.settings, 100), Bytes(&saved, 100));
  StationSnapshot table = config.stations.Snapshot();
  ASSERT_EQ(table->size(), 2u);
  EXPECT_EQ(Bytes(table->data(), 2 * 928), Bytes(&a, 928) + Bytes(&b, 928));
}

TEST_F(LoadTest, EmptyKeyStoresBothRunsUnscrambled) {
  config.settings = Settings(1);
  const StationRecord a = Station("A", 8);
  config.stations.Replace({a});
  ASSERT_TRUE(SaveConfiguration(config, "/opt/brenko/brenko-terminal", {}));
  EXPECT_EQ(ReadWholeFile(ConfigPath()), Bytes(&config.settings, 100) + Bytes(&a, 928));
  EXPECT_EQ(ReadWholeFile(configHome / "brenko-terminal/key"), "");
}

TEST_F(LoadTest, SaveWritesOrRemovesTheAutostartEntry) {
  const std::string entry = configHome / "autostart/brenko-terminal.desktop";
  config.settings = Settings(1);
  config.stations.Replace({StationRecord{}});
  config.settings.autoStart = 1;
  ASSERT_TRUE(SaveConfiguration(config, "/opt/brenko/brenko-terminal", {}));
  EXPECT_NE(ReadWholeFile(entry).find("Exec=\"/opt/brenko/brenko-terminal\""), std::string::npos);
  config.settings.autoStart = 0;
  ASSERT_TRUE(SaveConfiguration(config, "/opt/brenko/brenko-terminal", {}));
  EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(LoadTest, SaveFailsWhenTheFileCannotBeOpened) {
  WriteWholeFile(ConfigPath(), "old");
  auto holder = OpenFile(ConfigPath().c_str(), FileOpen::ReadWrite, FileShare::None);
  ASSERT_TRUE(holder);
  config.settings = Settings(1);
  config.stations.Replace({StationRecord{}});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveConfiguration(config, "/opt/brenko/brenko-terminal", {}));
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  holder.reset();
  EXPECT_EQ(ReadWholeFile(ConfigPath()), "old");
  // An unopenable file at start-up: all-zero settings, one blank station.
  holder = OpenFile(ConfigPath().c_str(), FileOpen::ReadWrite, FileShare::None);
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadConfiguration(config, {}), LoadResult::Unreadable);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(config.settings.stationCount, 1);
  EXPECT_EQ(config.settings.toneDial, 0);
}

}  // namespace
