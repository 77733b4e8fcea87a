// A save of config.bin is all or nothing: a write that fails part-way, a
// reader that holds the file at that moment, or readers and writers running
// side by side never leave a file with the table lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "brenko_config_run.h"
#include "config/configuration.h"
#include "platform/files.h"
#include "tests/support/config_dirs.h"

using namespace brenko;

namespace {

StationRecord Station(const char* name) {
  StationRecord r{};
  std::strcpy(r.name, name);
  std::strcpy(r.login, name);
  std::strcpy(r.password, "secret");
  return r;
}

class SaveWholeTest : public ConfigDirs {
 protected:
  // Three stations under a key, saved as the program saves them.
  void SaveThreeStations(uint32_t retryPause) {
    std::strcpy(config.encryptionKey, "k3y");
    config.settings = SettingsBlock{};
    config.settings.retryPause = retryPause;
    config.stations.Replace({Station("A"), Station("B"), Station("C")});
    ASSERT_TRUE(SaveConfiguration(config, "/opt/brenko/brenko-terminal", {}));
  }
  std::vector<std::string> EntriesOfProgramDir() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(programDir.path))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The file system refuses to let a file grow past `bytes` while it lives,
// as a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

TEST_F(SaveWholeTest, AWriteThatFailsPartWayLeavesThePreviousFileWhole) {
  SaveThreeStations(30);
  const std::string before = ReadWholeFile(ConfigPath());
  ASSERT_EQ(before.size(), 100u + 3 * 928);

  config.settings.retryPause = 99;
  testing::internal::CaptureStderr();
  bool saved;
  {
    FileSizeLimit limit(1500);  // room for the settings block and one record
    saved = SaveConfiguration(config, "/opt/brenko/brenko-terminal", {});
  }
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());  // the open-failure message
  EXPECT_FALSE(saved);
  const std::string after = ReadWholeFile(ConfigPath());
  EXPECT_EQ(after.size(), before.size());
  EXPECT_TRUE(after == before);
  EXPECT_EQ(ModeOf(ConfigPath()), 0600u);
  EXPECT_EQ(EntriesOfProgramDir(), std::vector<std::string>{"config.bin"});  // nothing left over

  config.stations.Replace({});
  EXPECT_EQ(LoadConfiguration(config, {}), LoadResult::Loaded);
  EXPECT_EQ(config.stations.Snapshot()->size(), 3u);
  EXPECT_EQ(config.settings.retryPause, 30u);
}

// Another holder of config.bin (a brenko-config reading it, say) lets go a
// moment after the save or the load began: both wait for it, neither fails.
TEST_F(SaveWholeTest, SaveAndLoadWaitForAHolderThatLetsGo) {
  SaveThreeStations(30);
  struct Case {
    const char* what;
    std::function<bool()> run;
  } cases[] = {
      {"save", [this] { return SaveConfiguration(config, "/opt/brenko/brenko-terminal", {}); }},
      {"load", [this] { return LoadConfiguration(config, {}) == LoadResult::Loaded; }},
  };
  uint32_t pause = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto holder = OpenFile(ConfigPath().c_str(), FileOpen::ReadWrite, FileShare::None);
    ASSERT_TRUE(holder);
    std::thread release([&holder] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      holder.reset();
    });
    config.settings.retryPause = pause;
    bool done = c.run();
    release.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(ReadWholeFile(ConfigPath()).size(), 100u + 3 * 928);
    EXPECT_EQ(config.stations.Snapshot()->size(), 3u);
    EXPECT_EQ(config.settings.retryPause, pause);  // the save's value, read back by the load
  }
}

// The reproduction of the lost table: `show` and `set` run side by side.
TEST_F(SaveWholeTest, ConcurrentShowAndSetNeverLoseTheTable) {
  SaveThreeStations(1);
  const int kRounds = 40;
  std::atomic<int> failedShows{0}, shortShows{0}, failedSets{0};
  std::string firstFailure;
  std::thread shows([&] {
    for (int i = 0; i < kRounds; ++i) {
      ToolRun run = RunProgram(BRENKO_CONFIG_PATH, {"--dir", programDir.path, "show"},
                               configHome.path);
      if (run.exitCode != 0) {
        if (failedShows++ == 0) firstFailure = run.err;
      } else if (run.out.find("station 3:") == std::string::npos) {
        ++shortShows;
      }
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ToolRun run = RunProgram(BRENKO_CONFIG_PATH,
                             {"--dir", programDir.path, "set", "retryPause", std::to_string(i + 2)},
                             configHome.path);
    if (run.exitCode != 0) ++failedSets;
  }
  shows.join();
  EXPECT_EQ(failedShows, 0) << firstFailure;
  EXPECT_EQ(shortShows, 0);
  EXPECT_EQ(failedSets, 0);

  EXPECT_EQ(ReadWholeFile(ConfigPath()).size(), 100u + 3 * 928);
  EXPECT_EQ(ModeOf(ConfigPath()), 0600u);
  EXPECT_EQ(LoadConfiguration(config, {}), LoadResult::Loaded);
  EXPECT_EQ(config.stations.Snapshot()->size(), 3u);
  EXPECT_EQ(config.settings.retryPause, uint32_t(kRounds + 1));
  EXPECT_EQ(EntriesOfProgramDir(), (std::vector<std::string>{"config.bin", "config.lock"}));
}

}  // namespace
