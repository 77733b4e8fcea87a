// Holding an outbox file on POSIX, with real files: a file open for writing
// is not held; a writer that opens a held file is noted, and is not kept
// waiting for the lease to be let go; a file of another user is held without
// a lease, as unwatched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "platform/held_file.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;

class HeldFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "report.csv";
    Write(path_, std::string(33000, 'a'), std::ios::trunc);
  }

  static void Write(const std::string& path, const std::string& bytes, std::ios::openmode how) {
    std::ofstream(path, std::ios::binary | how) << bytes;
  }
  static FileIdentity IdentityOf(HeldFile& held) {
    FileIdentity id;
    EXPECT_TRUE(held.file().Identify(id));
    return id;
  }

  TempDir dir_;
  std::string path_;
};

TEST_F(HeldFileTest, AFileOpenForWritingIsNotHeldUntilItsWriterCloses) {
  std::unique_ptr<HeldFile> held;
  {
    std::ofstream writer(path_, std::ios::binary | std::ios::app);
    writer << "more";
    writer.flush();
    EXPECT_EQ(HoldForSending(path_.c_str(), held), Hold::InUse);
    EXPECT_FALSE(held);
  }
  ASSERT_EQ(HoldForSending(path_.c_str(), held), Hold::Held);
  EXPECT_TRUE(held->watched());
  // One holder at a time: another sender of ours is kept out too.
  std::unique_ptr<HeldFile> second;
  EXPECT_EQ(HoldForSending(path_.c_str(), second), Hold::InUse);
  EXPECT_EQ(HoldForSending((dir_ / "gone").c_str(), second), Hold::Failed);
  EXPECT_EQ(HoldForSending(dir_.path.c_str(), second), Hold::Failed);
}

TEST_F(HeldFileTest, AFileNobodyOpenedForWritingIsDeleted) {
  std::unique_ptr<HeldFile> held;
  ASSERT_EQ(HoldForSending(path_.c_str(), held), Hold::Held);
  const FileIdentity sent = IdentityOf(*held);
  // Readers are no writers.
  EXPECT_EQ(std::ifstream(path_).get(), 'a');
  EXPECT_EQ(held->DeleteDelivered(path_.c_str(), sent), Removal::Deleted);
  EXPECT_FALSE(fs::exists(path_));
}

// The writer opens it again while it is being sent, and appends: the send
// goes on with what it read, but the file stays, whole.
TEST_F(HeldFileTest, AWriterThatOpensAHeldFileGoesOnAtOnceAndTheFileStays) {
  std::unique_ptr<HeldFile> held;
  ASSERT_EQ(HoldForSending(path_.c_str(), held), Hold::Held);
  const FileIdentity sent = IdentityOf(*held);
  char first[100];
  ASSERT_EQ(held->file().Read(first, sizeof first), int(sizeof first));

  // The kernel lets an opener wait up to its lease-break-time (45 s unless
  // set otherwise) for a holder that does not let go.
  auto writer = std::async(std::launch::async, [&] {
    const auto start = std::chrono::steady_clock::now();
    int fd = open(path_.c_str(), O_WRONLY | O_APPEND);
    const auto waited = std::chrono::steady_clock::now() - start;
    if (fd >= 0) {
      EXPECT_EQ(write(fd, "tail", 4), 4);
      close(fd);
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
  });
  ASSERT_EQ(writer.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the writer's open waited for the lease-break-time";
  EXPECT_LT(writer.get(), 20'000);

  EXPECT_EQ(held->DeleteDelivered(path_.c_str(), sent), Removal::Changed);
  EXPECT_EQ(ReadWholeFile(path_), std::string(33000, 'a') + "tail");
}

// Opened for writing and closed again without a byte written: its size and
// time say nothing, the broken lease does.
TEST_F(HeldFileTest, AnOpenForWritingSinceTheHoldKeepsTheFileEvenWithNothingWritten) {
  std::unique_ptr<HeldFile> held;
  ASSERT_EQ(HoldForSending(path_.c_str(), held), Hold::Held);
  const FileIdentity sent = IdentityOf(*held);
  auto writer = std::async(std::launch::async, [&] { close(open(path_.c_str(), O_WRONLY)); });
  ASSERT_EQ(writer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(held->DeleteDelivered(path_.c_str(), sent), Removal::Changed);
  EXPECT_TRUE(fs::exists(path_));
}

// Leases need the file's owner (or CAP_LEASE): a service user sending a
// file another user wrote holds it unwatched, and falls back on identity.
TEST_F(HeldFileTest, AnotherUsersFileIsHeldUnwatched) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  fs::permissions(dir_.path, fs::perms::all);
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes: 0 held unwatched and still there after a changed
    // identity; 1..4 which step failed.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    std::unique_ptr<HeldFile> held;
    if (HoldForSending(path_.c_str(), held) != Hold::Held) _exit(2);
    if (held->watched()) _exit(3);
    FileIdentity other;
    held->file().Identify(other);
    other.size += 1;
    if (held->DeleteDelivered(path_.c_str(), other) != Removal::Changed) _exit(4);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(path_));
}

}  // namespace
