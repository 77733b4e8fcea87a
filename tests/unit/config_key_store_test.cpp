// The POSIX key store: the key file (the program directory's own, or the
// user's) and the XDG autostart entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/key_store.h"
#include "tests/support/config_dirs.h"

using namespace brenko;

namespace {

class KeyStoreTest : public ConfigDirs {
 protected:
  std::string KeyPath() const { return configHome / "brenko-terminal/key"; }
  std::string EntryPath() const { return configHome / "autostart/brenko-terminal.desktop"; }
  std::string LoadedKey() {
    char key[256];
    std::memset(key, 'J', sizeof key);  // junk that must not survive
    LoadKey(config.programDir, key);
    EXPECT_EQ(key[255], 0);
    return std::string(key, strnlen(key, 256));
  }
};

TEST_F(KeyStoreTest, FirstRunCreatesAnEmptyKeyReadableByItsOwnerOnly) {
  EXPECT_EQ(LoadedKey(), "");
  EXPECT_EQ(ReadWholeFile(KeyPath()), "");
  EXPECT_EQ(ModeOf(KeyPath()), 0600u);
  EXPECT_EQ(ModeOf(configHome / "brenko-terminal"), 0700u);
}

TEST_F(KeyStoreTest, StoresTheKeyUpToItsFirstZero) {
  const char stored[] = "s\x63\x71\xCF\xE6\0tail";
  StoreKey(config.programDir, stored);
  EXPECT_EQ(ReadWholeFile(KeyPath()), "s\x63\x71\xCF\xE6");
  EXPECT_EQ(ModeOf(KeyPath()), 0600u);
  EXPECT_EQ(LoadedKey(), "s\x63\x71\xCF\xE6");
  StoreKey(config.programDir, "");
  EXPECT_EQ(LoadedKey(), "");
}

TEST_F(KeyStoreTest, LoadingReadsAtMost255BytesAndStopsAtAZero) {
  WriteWholeFile(KeyPath(), "");  // directory made by the first load
  LoadedKey();
  WriteWholeFile(KeyPath(), std::string(400, 'k'));
  EXPECT_EQ(LoadedKey(), std::string(255, 'k'));
  WriteWholeFile(KeyPath(), std::string("ab\0cd", 5));
  EXPECT_EQ(LoadedKey(), "ab");
}

TEST_F(KeyStoreTest, WithoutXdgConfigHomeUsesDotConfigInHome) {
  TempDir home;
  std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", home.path.c_str(), 1);
  StoreKey(config.programDir, "xyz");
  setenv("HOME", savedHome.c_str(), 1);
  EXPECT_EQ(ReadWholeFile(home / ".config/brenko-terminal/key"), "xyz");
}

TEST_F(KeyStoreTest, AutostartEntryQuotesTheProgramPath) {
  struct Case {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/opt/brenko/brenko-terminal", "Exec=\"/opt/brenko/brenko-terminal\""},
      {"/opt/my station/brenko-terminal", "Exec=\"/opt/my station/brenko-terminal\""},
      {"/opt/a\"b$c`d/t", "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/t\""},
      {"/opt/back\\slash/t", "Exec=\"/opt/back\\\\\\\\slash/t\""},
      {"/opt/100%/t", "Exec=\"/opt/100%%/t\""},
      {"/opt/Станция/t", "Exec=\"/opt/\xD0\xA1\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F/t\""},
  };
  for (const Case& c : cases) {
    SetAutostart(true, c.path, "");
    std::string entry = ReadWholeFile(EntryPath());
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("Type=Application\n"), std::string::npos);
    EXPECT_NE(entry.find(std::string("\n") + c.exec + "\n"), std::string::npos)
        << c.path << "\n" << entry;
  }
}

TEST_F(KeyStoreTest, AutostartOffRemovesTheEntryAndIsSilentWhenMissing) {
  SetAutostart(true, "/opt/brenko/brenko-terminal", "");
  ASSERT_FALSE(ReadWholeFile(EntryPath()).empty());
  SetAutostart(false, "/opt/brenko/brenko-terminal", "");
  EXPECT_FALSE(std::filesystem::exists(EntryPath()));
  SetAutostart(false, "/opt/brenko/brenko-terminal", "");
  EXPECT_FALSE(std::filesystem::exists(EntryPath()));
}

// A station kept whole in its program directory (a service's): a `key` file
// there is the key, read and written in place; the user's stays untouched.
TEST_F(KeyStoreTest, AKeyFileInTheProgramDirectoryIsThatStationsKey) {
  WriteWholeFile(programDir / "key", "own");
  EXPECT_EQ(LoadedKey(), "own");
  StoreKey(config.programDir, "new");
  EXPECT_EQ(ReadWholeFile(programDir / "key"), "new");
  EXPECT_FALSE(std::filesystem::exists(KeyPath()));
  EXPECT_EQ(KeyStoreName(config.programDir), programDir / "key");
  std::filesystem::remove(programDir / "key");
  EXPECT_EQ(LoadedKey(), "");  // the user's, made on first use
  EXPECT_TRUE(std::filesystem::exists(KeyPath()));
  EXPECT_EQ(KeyStoreName(config.programDir), KeyPath());
}

TEST_F(KeyStoreTest, AutostartEntryStartsTheProgramOnItsDirectory) {
  SetAutostart(true, "/usr/bin/brenko-terminal", "/srv/station one");
  EXPECT_NE(ReadWholeFile(EntryPath()).find(
                "\nExec=\"/usr/bin/brenko-terminal\" --dir \"/srv/station one\"\n"),
            std::string::npos)
      << ReadWholeFile(EntryPath());
}

}  // namespace
