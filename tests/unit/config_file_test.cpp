// config.bin's access: the path, the load's opening and reads, the save's
// replacement and the open-failure message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sched/front_end.h"
#include "config/config_file.h"
#include "config/records.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/config_dirs.h"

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

TEST_F(ConfigFileTest, LoadingMissingFileCreatesItEmptyWithoutMessage) {
  auto file = OpenConfigForLoad(config.programDir, errors.Sink());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 0);
  EXPECT_TRUE(errors.boxes.empty());
  EXPECT_EQ(ReadWholeFile(ConfigPath()), "");
  EXPECT_EQ(ModeOf(ConfigPath()), 0600u);
}

// A short file gives what it has: the caller tells a whole record from part
// of one by the count.
TEST_F(ConfigFileTest, ReadAtGivesTheBytesThatAreThere) {
  WriteWholeFile(ConfigPath(), std::string(100, 's') + std::string(928, 'r') + "tail");
  auto file = OpenConfigForLoad(config.programDir, errors.Sink());
  ASSERT_TRUE(file);
  std::string buffer(3 * 928, 0);
  EXPECT_EQ(ReadConfigAt(*file, 100, buffer.data(), 3 * 928), 928 + 4);
  EXPECT_EQ(buffer.substr(0, 928), std::string(928, 'r'));
  EXPECT_EQ(buffer.substr(928, 4), "tail");
  EXPECT_EQ(ReadConfigAt(*file, 0, buffer.data(), 100), 100);
  EXPECT_EQ(buffer.substr(0, 100), std::string(100, 's'));
  EXPECT_EQ(ReadConfigAt(*file, 100 + 928 + 4, buffer.data(), 928), 0);  // nothing after the end
}

TEST_F(ConfigFileTest, StaysInProgramDirectoryWhateverTheCurrentDirectory) {
  TempDir elsewhere;
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(elsewhere.path.c_str()), 0);
  std::string settings(100, 's');
  bool written = ReplaceConfigFile(config.programDir, settings.data(), int64_t(settings.size()), errors.Sink());
  bool loaded = OpenConfigForLoad(config.programDir, errors.Sink()) != nullptr;
  ASSERT_EQ(chdir(before), 0);
  EXPECT_TRUE(written);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(ReadWholeFile(ConfigPath()), settings);
  EXPECT_FALSE(PathExists((elsewhere / "config.bin").c_str()));
}

// A directory in config.bin's place can be neither opened nor replaced:
// the load and the save both say so, to the sink or else to standard error.
TEST_F(ConfigFileTest, FileThatCannotBeHadShowsTheMessage) {
  ASSERT_EQ(mkdir(ConfigPath().c_str(), 0700), 0);
  std::string settings(100, 's');
  EXPECT_FALSE(OpenConfigForLoad(config.programDir, errors.Sink()));
  EXPECT_FALSE(ReplaceConfigFile(config.programDir, settings.data(), int64_t(settings.size()), errors.Sink()));
  ASSERT_EQ(errors.boxes.size(), 2u);
  EXPECT_EQ(errors.boxes[0], kFailureText);
  EXPECT_EQ(errors.boxes[1].substr(0, kFailureText.size()), kFailureText);

  testing::internal::CaptureStderr();
  EXPECT_FALSE(OpenConfigForLoad(config.programDir, {}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Cp1251ToUtf8(kFailureText) + "\n");
  EXPECT_TRUE(IsDirectory(ConfigPath().c_str()));  // the failed save left it
}

}  // namespace
