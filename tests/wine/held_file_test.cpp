// Holding an outbox file on Win32 under Wine: a file some handle may write
// is not held; while it is held no writer gets in, so nothing a writer
// appends is lost, and the delivered file is deleted through the hold.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/held_file.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

using wine_test::NewScratchDir;
using wine_test::ReadWholeFile;
using wine_test::WriteWholeFile;

class Win32HeldFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = NewScratchDir("held");
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "\\report.csv";
    ASSERT_TRUE(WriteWholeFile(path_, std::string(33000, 'a')));
  }
  // As a writer program opens its export to go on with it.
  HANDLE OpenToAppend() const {
    HANDLE h = CreateFileA(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) SetFilePointer(h, 0, nullptr, FILE_END);
    return h;
  }
  static bool Append(HANDLE h, const std::string& bytes) {
    DWORD put = 0;
    return WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size();
  }
  static FileIdentity IdentityOf(HeldFile& held) {
    FileIdentity id;
    EXPECT_TRUE(held.file().Identify(id));
    return id;
  }

  std::string dir_, path_;
};

TEST_F(Win32HeldFile, AFileAWriterKeepsOpenIsNotHeldUntilItIsClosed) {
  HANDLE writer = OpenToAppend();
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Append(writer, std::string(34500, 'b')));
  std::unique_ptr<HeldFile> held;
  EXPECT_EQ(HoldForSending(path_.c_str(), held), Hold::InUse);
  EXPECT_FALSE(held);
  CloseHandle(writer);

  ASSERT_EQ(HoldForSending(path_.c_str(), held), Hold::Held);
  EXPECT_TRUE(held->watched());
  char first[4] = {};
  EXPECT_EQ(held->file().Read(first, 4), 4);
  EXPECT_EQ(std::string(first, 4), "aaaa");
  std::unique_ptr<HeldFile> missing;
  EXPECT_EQ(HoldForSending((dir_ + "\\gone").c_str(), missing), Hold::Failed);
}

// The writer that comes back while the file is being sent is kept out, and
// gets in once the file is let go: what it appends stays in the outbox.
TEST_F(Win32HeldFile, AWriterComingBackDuringTheSendIsKeptOutAndLosesNothing) {
  std::unique_ptr<HeldFile> held;
  ASSERT_EQ(HoldForSending(path_.c_str(), held), Hold::Held);
  HANDLE writer = OpenToAppend();
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

  held.reset();  // the send broke off
  writer = OpenToAppend();
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Append(writer, "tail"));
  CloseHandle(writer);
  EXPECT_EQ(ReadWholeFile(path_), std::string(33000, 'a') + "tail");
}

TEST_F(Win32HeldFile, TheDeliveredFileIsDeletedThroughTheHold) {
  std::unique_ptr<HeldFile> held;
  ASSERT_EQ(HoldForSending(path_.c_str(), held), Hold::Held);
  EXPECT_EQ(held->DeleteDelivered(path_.c_str(), IdentityOf(*held)), Removal::Deleted);
  EXPECT_FALSE(PathExists(path_.c_str()));
  // Gone for good: a writer starting anew makes a new file.
  ASSERT_TRUE(WriteWholeFile(path_, "next"));
  held.reset();
  EXPECT_TRUE(PathExists(path_.c_str()));
}

// Sharing deletion lets another program move the held file away and put a
// new version under its name; that one is not the file that was sent.
TEST_F(Win32HeldFile, ANewVersionMovedInUnderTheNameIsKept) {
  std::unique_ptr<HeldFile> held;
  ASSERT_EQ(HoldForSending(path_.c_str(), held), Hold::Held);
  const FileIdentity sent = IdentityOf(*held);
  ASSERT_TRUE(MoveFileA(path_.c_str(), (dir_ + "\\old.csv").c_str()));
  ASSERT_TRUE(WriteWholeFile(path_, "new version"));
  EXPECT_EQ(held->DeleteDelivered(path_.c_str(), sent), Removal::Changed);
  EXPECT_EQ(ReadWholeFile(path_), "new version");
}

}  // namespace
