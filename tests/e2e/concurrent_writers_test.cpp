// Two writers on one program directory at once: brenko-config runs from a
// script and the station's own memory of a secure call. Each reads a file,
// changes it and replaces it; neither may lose what the other wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "brenko_config_run.h"
#include "config/configuration.h"
#include "config/directory_lock.h"
#include "config/station_options.h"
#include "sched/station_policies.h"
#include "tests/support/config_dirs.h"

using namespace brenko;

namespace {

class ConcurrentWritersTest : public ConfigDirs {
 protected:
  ToolRun Tool(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", programDir.path});
    return RunProgram(BRENKO_CONFIG_PATH, args, configHome.path);
  }
  // A child process that runs `count` commands made by `command`; its exit
  // status counts the commands that failed.
  template <typename MakeArgs>
  pid_t Writer(int count, MakeArgs command) {
    pid_t pid = fork();
    if (pid == 0) {
      int failed = 0;
      for (int i = 0; i < count; ++i) failed += Tool(command(i)).exitCode != 0;
      _exit(failed);
    }
    return pid;
  }
  static int FailuresOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

TEST_F(ConcurrentWritersTest, TwoScriptsAddingStationsAtOnceKeepEveryStation) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove(ConfigPath());
    ASSERT_EQ(Tool({"station", "add", "name=head"}).exitCode, 0);
    auto adder = [](const char* prefix) {
      return [prefix](int i) {
        return std::vector<std::string>{"station", "add", "name=" + std::string(prefix) + std::to_string(i)};
      };
    };
    pid_t a = Writer(20, adder("a")), b = Writer(20, adder("b"));
    EXPECT_EQ(FailuresOf(a), 0);
    EXPECT_EQ(FailuresOf(b), 0);

    ASSERT_EQ(LoadConfiguration(config, {}), LoadResult::Loaded);
    StationSnapshot table = config.stations.Snapshot();
    std::set<std::string> names;
    for (const StationRecord& r : *table) names.insert(Terminated(r).name);
    EXPECT_EQ(table->size(), 41u);
    EXPECT_EQ(names.size(), 41u) << "every name once";
    for (int i = 0; i < 20; ++i) {
      EXPECT_TRUE(names.count("a" + std::to_string(i))) << "a" << i;
      EXPECT_TRUE(names.count("b" + std::to_string(i))) << "b" << i;
    }
  }
}

// The operator edits station 1's options in a loop while the station, in
// another thread as during its calls, remembers one secure call after the
// other: every memory stays, and so does the operator's last edit.
TEST_F(ConcurrentWritersTest, AnOperatorsEditsNeverUndoTheStationsMemoryOfASecureCall) {
  ASSERT_EQ(Tool({"station", "add", "name=ops", "login=ops"}).exitCode, 0);
  constexpr int kEdits = 30, kLogins = 30;
  pid_t editor = Writer(kEdits, [](int i) {
    return std::vector<std::string>{"station", "edit", "1", i % 2 ? "secure=required" : "secure=off"};
  });
  std::vector<std::string> failures;
  std::thread station([&] {
    for (int i = 0; i < kLogins; ++i) {
      std::string why;
      if (!StationPolicies(config.programDir).RememberSecured("branch" + std::to_string(i), why)) failures.push_back(why);
    }
  });
  station.join();
  EXPECT_EQ(FailuresOf(editor), 0);
  EXPECT_TRUE(failures.empty()) << failures.front();

  StationOptionsTable table;
  ASSERT_TRUE(LoadStationOptions(config.programDir, table));
  for (int i = 0; i < kLogins; ++i) EXPECT_TRUE(table.For("branch" + std::to_string(i)).secured) << "branch" << i;
  EXPECT_EQ(table.For("ops").secure, SecureMode::Required) << "the operator's last edit";
}

// A key change writes two files, the key and config.bin scrambled with it;
// the program's reload, running meanwhile, must find both of one save.
TEST_F(ConcurrentWritersTest, AReloadBesideAKeyChangeReadsOneSaveWhole) {
  ASSERT_EQ(Tool({"station", "add", "name=A", "login=a"}).exitCode, 0);
  pid_t keys = fork();
  if (keys == 0) {
    int failed = 0;
    for (int i = 0; i < 40; ++i) {
      std::vector<std::string> args = {"--dir", programDir.path, "key"};
      failed += RunProgram(BRENKO_CONFIG_PATH, args, configHome.path, "key-" + std::to_string(i) + "\n").exitCode != 0;
    }
    _exit(failed);
  }
  int loads = 0, damaged = 0, status = 0;
  for (; waitpid(keys, &status, WNOHANG) == 0; ++loads) {
    Configuration fresh;
    std::strcpy(fresh.programDir, config.programDir);
    LoadResult result = LoadUnderLock(fresh, [](const char*) {});
    damaged += result != LoadResult::Loaded;
    if (result == LoadResult::Loaded) {
      EXPECT_STREQ(Terminated((*fresh.stations.Snapshot())[0]).name, "A");
    }
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every key change saved";
  EXPECT_GT(loads, 0);
  EXPECT_EQ(damaged, 0) << "of " << loads << " loads";
}

// A writer that cannot have the lock in time says so and fails; it never
// writes without it.
TEST_F(ConcurrentWritersTest, AWriterThatCannotHaveTheLockFailsLoudly) {
  ASSERT_EQ(Tool({"station", "add", "name=A"}).exitCode, 0);
  const std::string before = ReadWholeFile(ConfigPath());
  std::string why;
  std::unique_ptr<UpdateLock> held = LockProgramDirectory(config.programDir, LockKind::Exclusive, why);
  ASSERT_TRUE(held) << why;
  std::unique_ptr<UpdateLock> second = LockProgramDirectory(config.programDir, LockKind::Shared, why, 50);
  EXPECT_FALSE(second) << "a second holder in the same process is still another holder";
  EXPECT_NE(why.find("config.lock"), std::string::npos) << why;

  ToolRun run = Tool({"station", "add", "name=B"});  // waits its full patience, then gives up
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("config.lock"), std::string::npos) << run.err;
  EXPECT_EQ(ReadWholeFile(ConfigPath()), before);
  EXPECT_FALSE(StationPolicies(config.programDir).RememberSecured("late", why));
  held.reset();
  EXPECT_TRUE(StationPolicies(config.programDir).RememberSecured("late", why)) << why;
}

}  // namespace
