// The headless program fails loudly when it cannot run: a message on
// standard error and an exit status its service manager shows, instead of
// running on with nothing to work with.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>

#include "brenko_config_run.h"
#include "config/records.h"
#include "config/scramble.h"
#include "tests/support/config_dirs.h"

using namespace brenko;

namespace {

class HeadlessStart : public ConfigDirs {
 protected:
  ToolRun Start(const std::string& dir) {
    return RunProgram(BRENKO_TERMINAL_PATH, {"--dir", dir}, configHome.path);
  }
};

TEST_F(HeadlessStart, RefusesWhatItCannotRunOn) {
  std::string notADirectory = programDir / "file";
  WriteWholeFile(notADirectory, "x");
  // config.bin scrambled with a key the store does not hold: its block
  // announces a count the file does not have.
  char key[256] = "other";
  ScrambleKey(key);
  SettingsBlock block{};
  block.stationCount = 1;
  ScrambleBlock(&block, key, int32_t(sizeof block));
  std::string foreign(reinterpret_cast<const char*>(&block), sizeof block);
  struct Case {
    const char* what;
    std::string dir;
    std::function<void()> prepare;
    int status;
    std::string says;
  } cases[] = {
      {"missing directory", programDir / "missing", [] {}, 66, "does not exist"},
      {"not a directory", notADirectory, [] {}, 66, "does not exist or is no directory"},
      {"config.bin of another key", programDir.path,
       [&] { WriteWholeFile(ConfigPath(), foreign + std::string(400, 'x')); }, 65,
       "scrambled with another key than the one in " + configHome / "brenko-terminal/key"},
      {"config.bin that cannot be opened", programDir.path,
       [&] {
         std::filesystem::remove(ConfigPath());
         std::filesystem::create_directory(ConfigPath());
       },
       66, "config.bin cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    ToolRun run = Start(c.dir);
    EXPECT_EQ(run.exitCode, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("not started"), std::string::npos) << run.err;
  }
}

TEST_F(HeadlessStart, AnUnwritableDirectoryIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  ASSERT_EQ(chmod(programDir.path.c_str(), 0555), 0);
  ToolRun run = Start(programDir.path);
  chmod(programDir.path.c_str(), 0700);
  EXPECT_EQ(run.exitCode, 66);
  EXPECT_NE(run.err.find("cannot be written"), std::string::npos) << run.err;
}

TEST_F(HeadlessStart, ASecondCopyOnTheSameDirectorySaysSoAndEndsWithOne) {
  int lock = open((programDir / ".brenko-terminal.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);  // as the first copy holds it
  ToolRun run = Start(programDir.path);
  close(lock);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("another copy already runs on " + programDir.path), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
}

}  // namespace
