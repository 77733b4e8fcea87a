// The settings form: what it shows of the settings and the key, and what a
// confirmed form writes to the key store and config.bin.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/configuration.h"
#include "config/key_store.h"
#include "config/scramble.h"
#include "config/settings_form.h"
#include "tests/support/config_dirs.h"
#include "tests/support/sample_configuration.h"

using namespace brenko;

namespace {

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// config.bin as it must be: the settings block and the table, each run
// scrambled on its own with the stored key.
std::string ExpectedFile(const Configuration& config, const char* storedKey) {
  SettingsBlock s = config.settings;
  StationList records = *config.stations.Snapshot();
  ScrambleBlock(&s, storedKey, 100);
  ScrambleBlock(records.data(), storedKey, int32_t(records.size() * 928));
  return Bytes(&s, 100) + Bytes(records.data(), records.size() * 928);
}

std::string Stored(const char* typed) {
  char key[256] = {};
  std::strcpy(key, typed);
  return ScrambleKey(key);
}

class SettingsFormTest : public ConfigDirs {
 protected:
  void SetUp() override {
    ConfigDirs::SetUp();
    config.settings = SettingsBlock{};
    FillSampleSettings(config.settings);
    config.settings.commConfig[4] = 0x5a;
    config.stations.Replace(SampleStations());
    config.settings.stationCount = 2;
    std::strcpy(config.encryptionKey, Stored("Ключ").c_str());
  }
  std::string StoredKeyFile() {
    char key[256];
    LoadKey(config.programDir, key);
    return key;
  }
};

TEST_F(SettingsFormTest, FormShowsTheSettingsAndTheKeyInClear) {
  SettingsForm f = CurrentSettingsForm(config);
  EXPECT_EQ(f.portName, "COM2");
  EXPECT_EQ(f.checkInterval, "60");
  EXPECT_EQ(f.answerRings, "2");
  EXPECT_EQ(f.dialAttempts, "3");
  EXPECT_EQ(f.retryPause, "120");
  EXPECT_TRUE(f.toneDial);
  EXPECT_TRUE(f.keepLog);
  EXPECT_FALSE(f.autoStart || f.hideToTray || f.alwaysOnTop);
  EXPECT_EQ(f.key, "Ключ");
  EXPECT_EQ(f.keyAgain, "Ключ");
  EXPECT_EQ(std::string(config.encryptionKey), Stored("Ключ"));
}

TEST_F(SettingsFormTest, ConfirmingWithoutChangesRewritesTheSameContent) {
  ASSERT_EQ(SaveSettingsForm(config, CurrentSettingsForm(config), {}), SettingsSave::Saved);
  const std::string first = ReadWholeFile(ConfigPath());
  EXPECT_EQ(first, ExpectedFile(config, Stored("Ключ").c_str()));
  EXPECT_EQ(StoredKeyFile(), Stored("Ключ"));

  ASSERT_EQ(SaveSettingsForm(config, CurrentSettingsForm(config), {}), SettingsSave::Saved);
  EXPECT_EQ(ReadWholeFile(ConfigPath()), first);
  EXPECT_EQ(config.settings.commConfig[4], 0x5a);
}

TEST_F(SettingsFormTest, ANewKeyRescramblesTheWholeFileAndEmptyKeysStoreItPlain) {
  struct Case {
    const char* key;
  } cases[] = {{"другой ключ"}, {"x"}, {""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SettingsForm f = CurrentSettingsForm(config);
    f.key = f.keyAgain = c.key;
    ASSERT_EQ(SaveSettingsForm(config, f, {}), SettingsSave::Saved);
    EXPECT_EQ(std::string(config.encryptionKey), Stored(c.key));
    EXPECT_EQ(StoredKeyFile(), Stored(c.key));
    EXPECT_EQ(ReadWholeFile(ConfigPath()), ExpectedFile(config, Stored(c.key).c_str()));
  }
  // With the empty key the records can be read straight from the file.
  std::string file = ReadWholeFile(ConfigPath());
  ASSERT_EQ(file.size(), 100u + 2 * 928);
  EXPECT_EQ(file.substr(0, 100), Bytes(&config.settings, 100));
  EXPECT_EQ(file.substr(100, 6), "Филиал");
}

TEST_F(SettingsFormTest, DifferentKeysTakeTheSettingsButWriteNothing) {
  SettingsForm f = CurrentSettingsForm(config);
  f.key = "один";
  f.keyAgain = "другой";
  f.retryPause = "45";
  f.toneDial = false;
  EXPECT_EQ(SaveSettingsForm(config, f, {}), SettingsSave::KeysDiffer);
  EXPECT_FALSE(std::ifstream(ConfigPath()).good());
  EXPECT_EQ(std::string(config.encryptionKey), Stored("Ключ"));
  EXPECT_EQ(config.settings.retryPause, 45);
  EXPECT_EQ(config.settings.toneDial, 0);
}

TEST_F(SettingsFormTest, FieldsAreTakenAsTyped) {
  SettingsForm f = CurrentSettingsForm(config);
  f.portName = "COM5";
  f.retryPause = "3o";
  f.checkInterval = "";
  f.answerRings = "4";
  f.dialAttempts = "10";
  f.toneDial = false;
  f.hideToTray = f.autoStart = f.alwaysOnTop = true;
  f.keepLog = false;
  ASSERT_EQ(SaveSettingsForm(config, f, {}), SettingsSave::Saved);
  const SettingsBlock& s = config.settings;
  EXPECT_EQ(std::string(s.portName, 8), std::string("COM5\0\0\0\0", 8));
  EXPECT_EQ(s.retryPause, 0);
  EXPECT_EQ(s.checkInterval, 0);
  EXPECT_EQ(s.answerRings, 4);
  EXPECT_EQ(s.dialAttempts, 10);
  EXPECT_EQ(s.toneDial, 0);
  EXPECT_EQ(s.hideToTray, 1);
  EXPECT_EQ(s.autoStart, 1);
  EXPECT_EQ(s.alwaysOnTop, 1);
  EXPECT_EQ(s.keepLog, 0);
  EXPECT_EQ(ReadWholeFile(ConfigPath()), ExpectedFile(config, config.encryptionKey));
}

TEST_F(SettingsFormTest, APortNameLongerThanItsFieldIsRefusedBeforeAnythingChanges) {
  SettingsForm f = CurrentSettingsForm(config);
  f.portName = "COM12345";
  f.retryPause = "1";
  EXPECT_EQ(SaveSettingsForm(config, f, {}), SettingsSave::PortNameTooLong);
  EXPECT_STREQ(config.settings.portName, "COM2");
  EXPECT_EQ(config.settings.retryPause, 120);
  EXPECT_FALSE(std::ifstream(ConfigPath()).good());
  f.portName = "ttyUSB0";  // seven characters fit
  EXPECT_EQ(SaveSettingsForm(config, f, {}), SettingsSave::Saved);
  EXPECT_STREQ(config.settings.portName, "ttyUSB0");
}

TEST_F(SettingsFormTest, AnUnwritableFileIsReportedAfterTheKeyWasStored) {
  std::strcpy(config.programDir, (programDir / "missing").c_str());
  SettingsForm f = CurrentSettingsForm(config);
  f.key = f.keyAgain = "новый";
  EXPECT_EQ(SaveSettingsForm(config, f, {}), SettingsSave::FileFailed);
  EXPECT_EQ(StoredKeyFile(), Stored("новый"));
}

}  // namespace
