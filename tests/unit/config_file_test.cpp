// ConfigFile: opening modes, the result rule, the open-failure message and
// the path of config.bin.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sched/front_end.h"
#include "config/config_file.h"
#include "config/records.h"
#include "config_test_dirs.h"
#include "platform/files.h"
#include "platform/text.h"

using namespace brenko;

namespace {

// Where the file's failures are told, as the shells' message boxes.
struct RecordingErrors {
  std::vector<std::string> boxes;
  ConfigErrorSink Sink() {
    return [this](const char* text) { boxes.push_back(text); };
  }
};

const std::string kFailureText = "Ошибка работы с файлом настроек";

TEST(ConfigFilePath, JoinsDirectoryAndNameWithinTheBuffer) {
  struct Case {
    std::string dir;
    bool fits;
    std::string path;
  } cases[] = {
      {"/opt/brenko", true, "/opt/brenko/config.bin"},
      {"/", true, "/config.bin"},  // a root gets no second separator
      {"", false, ""},             // never a root or the current directory by accident
      {"/" + std::string(243, 'd'), true, "/" + std::string(243, 'd') + "/config.bin"},
      {"/" + std::string(244, 'd'), false, ""},
  };
  for (const Case& c : cases) {
    char out[256] = {};
    ASSERT_EQ(ConfigFilePath(c.dir.c_str(), out), c.fits) << c.dir.size();
    if (c.fits) {
      EXPECT_EQ(out, c.path);
    }
  }
}

class ConfigFileTest : public ConfigDirs {
 protected:
  RecordingErrors errors;
};

TEST_F(ConfigFileTest, ReadingMissingFileCreatesItEmptyWithoutMessage) {
  SettingsBlock block{};
  int64_t moved = -1;
  EXPECT_FALSE(ConfigFile(config.programDir, &block, 0, CONFIG_READ_SETTINGS, errors.Sink(), &moved));
  EXPECT_EQ(moved, 0);
  EXPECT_TRUE(errors.boxes.empty());
  EXPECT_EQ(ReadWholeFile(ConfigPath()), "");
  EXPECT_EQ(ModeOf(ConfigPath()), 0600u);
  EXPECT_EQ(ConfigFileLength(config.programDir), 0);
}

TEST_F(ConfigFileTest, WritesAndReadsAtTheirOffsets) {
  WriteWholeFile(ConfigPath(), std::string(5000, 'z'));  // truncated by the settings write
  std::string settings(100, 's');
  ASSERT_TRUE(ConfigFile(config.programDir, settings.data(), 2, CONFIG_WRITE_SETTINGS, errors.Sink()));
  EXPECT_EQ(ReadWholeFile(ConfigPath()), settings);

  std::string records(2 * 928, 'r');
  records[0] = 'A';
  ASSERT_TRUE(ConfigFile(config.programDir, records.data(), 2, CONFIG_WRITE_STATIONS, errors.Sink()));
  EXPECT_EQ(ReadWholeFile(ConfigPath()), settings + records);

  std::string back(2 * 928, 0);
  int64_t moved = 0;
  ASSERT_TRUE(ConfigFile(config.programDir, back.data(), 2, CONFIG_READ_STATIONS, errors.Sink(), &moved));
  EXPECT_EQ(moved, 2 * 928);
  EXPECT_EQ(back, records);
}

TEST_F(ConfigFileTest, AnyByteMovedIsSuccess) {
  WriteWholeFile(ConfigPath(), std::string(100 + 928 + 10, 'x'));
  std::string buffer(3 * 928, 0);
  int64_t moved = 0;
  EXPECT_TRUE(ConfigFile(config.programDir, buffer.data(), 3, CONFIG_READ_STATIONS, errors.Sink(), &moved));
  EXPECT_EQ(moved, 938);

  WriteWholeFile(ConfigPath(), std::string(10, 'x'));
  EXPECT_TRUE(ConfigFile(config.programDir, buffer.data(), 0, CONFIG_READ_SETTINGS, errors.Sink(), &moved));
  EXPECT_EQ(moved, 10);
  // Nothing after the settings block: no station byte moves.
  EXPECT_FALSE(ConfigFile(config.programDir, buffer.data(), 1, CONFIG_READ_STATIONS, errors.Sink(), &moved));
}

TEST_F(ConfigFileTest, WritingNoStationsWritesNothingAndSucceeds) {
  WriteWholeFile(ConfigPath(), std::string(100, 's'));
  EXPECT_TRUE(ConfigFile(config.programDir, nullptr, 0, CONFIG_WRITE_STATIONS, errors.Sink()));
  EXPECT_EQ(ReadWholeFile(ConfigPath()), std::string(100, 's'));
  char none[1] = {};
  EXPECT_FALSE(ConfigFile(config.programDir, none, -1, CONFIG_WRITE_STATIONS, errors.Sink()));
  EXPECT_FALSE(ConfigFile(config.programDir, none, 0, 7, errors.Sink()));
}

TEST_F(ConfigFileTest, StaysInProgramDirectoryWhateverTheCurrentDirectory) {
  TempDir elsewhere;
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(elsewhere.path.c_str()), 0);
  std::string settings(100, 's');
  bool written = ConfigFile(config.programDir, settings.data(), 0, CONFIG_WRITE_SETTINGS, errors.Sink());
  ASSERT_EQ(chdir(before), 0);
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadWholeFile(ConfigPath()), settings);
  EXPECT_FALSE(PathExists((elsewhere / "config.bin").c_str()));
}

TEST_F(ConfigFileTest, FileThatCannotBeOpenedShowsTheMessageForEveryOperation) {
  WriteWholeFile(ConfigPath(), std::string(100, 's'));
  // Another holder of the file: it is never shared.
  auto holder = OpenFile(ConfigPath().c_str(), FileOpen::ReadWrite, FileShare::None);
  ASSERT_TRUE(holder);
  std::string buffer(928, 0);
  for (int op : {CONFIG_READ_SETTINGS, CONFIG_WRITE_SETTINGS, CONFIG_READ_STATIONS,
                 CONFIG_WRITE_STATIONS}) {
    EXPECT_FALSE(ConfigFile(config.programDir, buffer.data(), 1, op, errors.Sink())) << op;
  }
  ASSERT_EQ(errors.boxes.size(), 4u);
  for (const std::string& text : errors.boxes) EXPECT_EQ(text, kFailureText);
  holder.reset();
  EXPECT_EQ(ReadWholeFile(ConfigPath()), std::string(100, 's'));  // the write emptied nothing
}

TEST_F(ConfigFileTest, WithoutASinkTheMessageGoesToStandardError) {
  ASSERT_EQ(mkdir(ConfigPath().c_str(), 0700), 0);  // a directory is no file
  SettingsBlock block{};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ConfigFile(config.programDir, &block, 0, CONFIG_READ_SETTINGS, {}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Cp1251ToUtf8(kFailureText) + "\n");
  EXPECT_EQ(ConfigFileLength(config.programDir), -1);
}

}  // namespace
