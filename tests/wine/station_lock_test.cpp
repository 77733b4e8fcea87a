// The station lock on Win32 under Wine: a second handle in this process
// conflicts as another host's would, and says it is held, not broken; the
// lock goes with its holder and the file stays.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/station_lock.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

TEST(Win32StationLock, ASecondHandleConflictsUntilTheFirstIsLetGo) {
  const std::string dir = wine_test::NewScratchDir("station-lock");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "\\station-41.lock";
  std::string why;
  auto first = TryStationLock(path.c_str(), why);
  ASSERT_TRUE(first) << why;
  EXPECT_FALSE(TryStationLock(path.c_str(), why));
  EXPECT_EQ(why, "");
  first.reset();
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the lock file stays";
  EXPECT_TRUE(TryStationLock(path.c_str(), why)) << why;
  EXPECT_FALSE(TryStationLock((dir + "\\gone\\station-42.lock").c_str(), why));
  EXPECT_NE(why.find("cannot open the lock file"), std::string::npos) << why;
}

}  // namespace
