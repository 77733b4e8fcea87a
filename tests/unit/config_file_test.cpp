// ConfigFile: opening modes, the result rule, the open-failure message and
// the path of config.bin.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/front_end.h"
#include "config/config_file.h"
#include "config/records.h"
#include "config_test_dirs.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

struct RecordedBox {
  std::string text, caption;
  bool errorIcon;
};

class RecordingFrontEnd : public FrontEnd {
 public:
  std::vector<RecordedBox> boxes;
  void StatusChanged(const char*, const char*) override {}
  void CallerConnected() override {}
  void ErrorBox(const char* text, const char* caption, bool errorIcon) override {
    boxes.push_back({text, caption, errorIcon});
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
  RecordingFrontEnd frontEnd;
};

TEST_F(ConfigFileTest, ReadingMissingFileCreatesItEmptyWithoutMessage) {
  app.frontEnd = &frontEnd;
  SettingsBlock block{};
  int64_t moved = -1;
  EXPECT_FALSE(ConfigFile(&block, 0, CONFIG_READ_SETTINGS, &moved));
  EXPECT_EQ(moved, 0);
  EXPECT_TRUE(frontEnd.boxes.empty());
  EXPECT_EQ(ReadWholeFile(ConfigPath()), "");
  EXPECT_EQ(ModeOf(ConfigPath()), 0600u);
  EXPECT_EQ(ConfigFileLength(), 0);
}

TEST_F(ConfigFileTest, WritesAndReadsAtTheirOffsets) {
  WriteWholeFile(ConfigPath(), std::string(5000, 'z'));  // truncated by the settings write
  std::string settings(100, 's');
  ASSERT_TRUE(ConfigFile(settings.data(), 2, CONFIG_WRITE_SETTINGS));
  EXPECT_EQ(ReadWholeFile(ConfigPath()), settings);

  std::string records(2 * 928, 'r');
  records[0] = 'A';
  ASSERT_TRUE(ConfigFile(records.data(), 2, CONFIG_WRITE_STATIONS));
  EXPECT_EQ(ReadWholeFile(ConfigPath()), settings + records);

  std::string back(2 * 928, 0);
  int64_t moved = 0;
  ASSERT_TRUE(ConfigFile(back.data(), 2, CONFIG_READ_STATIONS, &moved));
  EXPECT_EQ(moved, 2 * 928);
  EXPECT_EQ(back, records);
}

TEST_F(ConfigFileTest, AnyByteMovedIsSuccess) {
  WriteWholeFile(ConfigPath(), std::string(100 + 928 + 10, 'x'));
  std::string buffer(3 * 928, 0);
  int64_t moved = 0;
  EXPECT_TRUE(ConfigFile(buffer.data(), 3, CONFIG_READ_STATIONS, &moved));
  EXPECT_EQ(moved, 938);

  WriteWholeFile(ConfigPath(), std::string(10, 'x'));
  EXPECT_TRUE(ConfigFile(buffer.data(), 0, CONFIG_READ_SETTINGS, &moved));
  EXPECT_EQ(moved, 10);
  // Nothing after the settings block: no station byte moves.
  EXPECT_FALSE(ConfigFile(buffer.data(), 1, CONFIG_READ_STATIONS, &moved));
}

TEST_F(ConfigFileTest, WritingNoStationsWritesNothingAndSucceeds) {
  WriteWholeFile(ConfigPath(), std::string(100, 's'));
  EXPECT_TRUE(ConfigFile(nullptr, 0, CONFIG_WRITE_STATIONS));
  EXPECT_EQ(ReadWholeFile(ConfigPath()), std::string(100, 's'));
  char none[1] = {};
  EXPECT_FALSE(ConfigFile(none, -1, CONFIG_WRITE_STATIONS));
  EXPECT_FALSE(ConfigFile(none, 0, 7));
}

TEST_F(ConfigFileTest, StaysInProgramDirectoryWhateverTheCurrentDirectory) {
  TempDir elsewhere;
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(elsewhere.path.c_str()), 0);
  std::string settings(100, 's');
  bool written = ConfigFile(settings.data(), 0, CONFIG_WRITE_SETTINGS);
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
  app.frontEnd = &frontEnd;
  std::string buffer(928, 0);
  for (int op : {CONFIG_READ_SETTINGS, CONFIG_WRITE_SETTINGS, CONFIG_READ_STATIONS,
                 CONFIG_WRITE_STATIONS}) {
    EXPECT_FALSE(ConfigFile(buffer.data(), 1, op)) << op;
  }
  ASSERT_EQ(frontEnd.boxes.size(), 4u);
  for (const RecordedBox& box : frontEnd.boxes) {
    EXPECT_EQ(box.text, kFailureText);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_FALSE(box.errorIcon);
  }
  holder.reset();
  EXPECT_EQ(ReadWholeFile(ConfigPath()), std::string(100, 's'));  // the write emptied nothing
}

TEST_F(ConfigFileTest, WithoutFrontEndTheMessageGoesToStandardError) {
  ASSERT_EQ(mkdir(ConfigPath().c_str(), 0700), 0);  // a directory is no file
  SettingsBlock block{};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ConfigFile(&block, 0, CONFIG_READ_SETTINGS));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Cp1251ToUtf8(kFailureText) + "\n");
  EXPECT_EQ(ConfigFileLength(), -1);
}

}  // namespace
