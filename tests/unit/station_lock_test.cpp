// The station lock with real files: a second open conflicts, in this
// process as in another; closing, or the holder's death, lets it go; the
// file stays behind, meaning nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/station_lock.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

TEST(StationLockTest, ASecondOpenInTheSameProcessConflictsUntilTheFirstIsLetGo) {
  TempDir dir;
  const std::string path = dir / "station-41.lock";
  std::string why;
  std::unique_ptr<StationLock> first = TryStationLock(path.c_str(), why);
  ASSERT_TRUE(first) << why;
  // A null result has two meanings, and why separates them: empty when someone holds the lock, a
  // message when the file could not be opened.
  EXPECT_FALSE(TryStationLock(path.c_str(), why));
  EXPECT_EQ(why, "");  // held, not broken
  first.reset();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(TryStationLock(path.c_str(), why)) << why;
}

TEST(StationLockTest, AHolderKilledWithSigkillLeavesTheLockFree) {
  TempDir dir;
  const std::string path = dir / "station-42.lock";
  // The child reports through this pipe once it has tried the lock. Without it the parent could
  // try first and take the lock itself.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string why;
    std::unique_ptr<StationLock> held = TryStationLock(path.c_str(), why);
    const char said = held ? 'y' : 'n';
    (void)!write(ready[1], &said, 1);
    // The child must not return into the test runner. It keeps held alive here until it is killed,
    // so no destructor releases the lock.
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies before writing makes the read return 0
  // instead of blocking forever.
  close(ready[1]);
  char said = 0;
  ASSERT_EQ(read(ready[0], &said, 1), 1);
  close(ready[0]);
  ASSERT_EQ(said, 'y');
  std::string why;
  EXPECT_FALSE(TryStationLock(path.c_str(), why));
  EXPECT_EQ(why, "");
  kill(child, SIGKILL);
  int status = 0;
  // kill() only sends the signal. Waiting for the child makes sure it has ended and its
  // descriptors are closed before the lock is tried again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(TryStationLock(path.c_str(), why)) << why;
}

TEST(StationLockTest, AnUnreachableDirectoryIsTroubleNotAHolder) {
  TempDir dir;
  const std::string path = dir / "gone/station-43.lock";
  std::string why;
  EXPECT_FALSE(TryStationLock(path.c_str(), why));
  // The directory "gone" was never made, so the open fails, and the message must name the full
  // path.
  EXPECT_NE(why.find("cannot open the lock file " + path), std::string::npos) << why;
}

}  // namespace
