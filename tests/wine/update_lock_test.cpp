// The update lock on Win32 under Wine: exclusive against every other
// holder (another handle in this process counts as one, as another process
// does), shared beside shared, released with its holder, and a writer that
// waits past its patience gets a reason rather than the lock.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "platform/update_lock.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

TEST(Win32UpdateLock, ExcludesWritersAndLetsReadersShare) {
  const std::string dir = wine_test::NewScratchDir("update-lock");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "\\config.lock";
  std::string why;

  auto reader = TakeUpdateLock(path.c_str(), LockKind::Shared, 0, why);
  ASSERT_TRUE(reader) << why;
  EXPECT_TRUE(TakeUpdateLock(path.c_str(), LockKind::Shared, 0, why)) << "readers share";
  EXPECT_FALSE(TakeUpdateLock(path.c_str(), LockKind::Exclusive, 50, why)) << "a writer waits for readers";
  EXPECT_NE(why.find("config.lock"), std::string::npos) << why;
  reader.reset();

  auto writer = TakeUpdateLock(path.c_str(), LockKind::Exclusive, 0, why);
  ASSERT_TRUE(writer) << why;
  EXPECT_FALSE(TakeUpdateLock(path.c_str(), LockKind::Shared, 50, why)) << "a reader waits for the writer";
  // A writer let go while another waits: the waiter has it within its patience.
  std::thread release([&] {
    Sleep(100);
    writer.reset();
  });
  auto next = TakeUpdateLock(path.c_str(), LockKind::Exclusive, 10000, why);
  release.join();
  EXPECT_TRUE(next) << why;
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the lock file stays";
}

}  // namespace
