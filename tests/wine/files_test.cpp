// The Win32 files and directories under Wine: listing with attributes and
// CP1251 names, sharing modes, copies and renames that never overwrite,
// the whole-file replacement of a save, and the stamp and identity that
// tell a file's versions apart.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <thread>

#include "platform/files.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

using wine_test::NewScratchDir;
using wine_test::ReadWholeFile;
using wine_test::WriteWholeFile;

// The fixture gets a scratch directory for each test, and the tests run the platform's file
// functions in it, checking the outcome by another route where they can: the wine_test helpers,
// raw Win32 calls or a complete listing. ListAll turns a directory into a map that is compared
// whole, so a leftover file fails a test as surely as a missing one. IdentityOf and SetWriteTime
// serve the deletion test, which must record a file, change it and only then ask for its removal.
// Handles have to be closed between steps, since an open one decides what the next open may do.
class Win32Files : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty dir, In would build names
  // such as "\x", at the root of the current drive.
  void SetUp() override {
    dir = NewScratchDir("files");
    ASSERT_FALSE(dir.empty());
  }
  std::string In(const std::string& name) const { return dir + "\\" + name; }

  std::string dir;
};

// The map makes the comparison independent of the listing's order, but a name reported twice would
// show only once. An entry without a usable name gets a marked key, so it cannot pass for an
// ordinary file.
std::map<std::string, bool> ListAll(const std::string& dir, bool* listed = nullptr) {
  std::map<std::string, bool> seen;
  bool ok = ListDirectory(dir.c_str(), [&](const DirEntry& e) {
    seen[e.representable ? e.name : "<unrepresentable:" + e.systemName + ">"] = e.isDirectory;
    return true;
  });
  if (listed) *listed = ok;
  return seen;
}

TEST_F(Win32Files, ListsEntriesWithTheirDirectoryAttribute) {
  const std::string cyrillic = "Отчёт.txt";  // CP1251 bytes
  ASSERT_TRUE(WriteWholeFile(In("plain.txt"), "x"));
  ASSERT_TRUE(WriteWholeFile(In(cyrillic), "y"));
  ASSERT_TRUE(CreateDirectoryA(In("sub").c_str(), nullptr));

  bool listed = false;
  std::map<std::string, bool> expected = {
      {".", true}, {"..", true}, {"plain.txt", false}, {cyrillic, false}, {"sub", true}};
  EXPECT_EQ(ListAll(dir, &listed), expected);
  EXPECT_TRUE(listed);
  // The same listing through a directory text that ends in a backslash.
  EXPECT_EQ(ListAll(dir + "\\"), expected);
}

TEST_F(Win32Files, NameWithoutAnAnsiFormIsMarkedNotRepresentable) {
  std::wstring wideDir(dir.begin(), dir.end());  // the scratch path is ASCII
  // The file has to be made through the wide call: U+4E2D has no byte in CP1251, so a narrow path
  // could not name it.
  HANDLE h = CreateFileW((wideDir + L"\\\u4e2d.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  int unrepresentable = 0;
  ListDirectory(dir.c_str(), [&](const DirEntry& e) {
    if (!e.representable) {
      ++unrepresentable;
      EXPECT_TRUE(e.name.empty());
      EXPECT_FALSE(e.systemName.empty());
    }
    return true;
  });
  // The count catches a listing that leaves the entry out, which the checks inside the visitor
  // could not notice.
  EXPECT_EQ(unrepresentable, 1);
}

TEST_F(Win32Files, ListingStopsWhenTheVisitorSaysSoAndFailsForMissingOrEmptyDirs) {
  for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(WriteWholeFile(In(n), n));
  int visits = 0;
  // The visitor returns true at the first entry (1 < 2) and false at the second (2 < 2). Stopping
  // on request still counts as a successful listing.
  EXPECT_TRUE(ListDirectory(dir.c_str(), [&](const DirEntry&) { return ++visits < 2; }));
  EXPECT_EQ(visits, 2);

  auto never = [](const DirEntry&) {
    ADD_FAILURE() << "visited";
    return true;
  };
  EXPECT_FALSE(ListDirectory(In("missing").c_str(), never));
  // An empty text must not turn into the drive root.
  EXPECT_FALSE(ListDirectory("", never));
}

TEST_F(Win32Files, OpenModesCreateKeepOrTruncate) {
  std::string path = In("data.bin");
  EXPECT_EQ(OpenFile(path.c_str(), FileOpen::ReadExisting, FileShare::Read), nullptr);

  auto f = OpenFile(path.c_str(), FileOpen::ReadWrite, FileShare::None);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Write("hello world", 11), 11);
  EXPECT_EQ(f->Size(), 11);
  // Offset 6 of "hello world" leaves five bytes, so a read asking for 16 comes back short with 5.
  // The zero-filled buffer supplies the end of the string for the comparison.
  ASSERT_TRUE(f->Seek(6));
  char buf[16] = {};
  EXPECT_EQ(f->Read(buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(f->Read(buf, sizeof buf), 0);  // at the end
  // Closed before the next open, because a handle held with FileShare::None would refuse it.
  f.reset();

  f = OpenFile(path.c_str(), FileOpen::ReadWrite, FileShare::None);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Size(), 11);
  ASSERT_TRUE(f->SeekEnd());
  EXPECT_EQ(f->Write("!", 1), 1);
  EXPECT_TRUE(f->Sync());
  f.reset();
  // The mark stands after the old eleven bytes: ReadWrite kept the content and SeekEnd moved the
  // write position.
  EXPECT_EQ(ReadWholeFile(path), "hello world!");

  f = OpenFile(path.c_str(), FileOpen::ReadExisting, FileShare::Read);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Write("x", 1), -1);  // opened for reading only
  f.reset();

  f = OpenFile(path.c_str(), FileOpen::CreateAlways, FileShare::None);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Size(), 0);
}

TEST_F(Win32Files, SharingModesDecideWhoElseMayOpen) {
  // `held` is what our own handle allows others; `access` and `share` belong to the raw open that
  // follows. That open shares both reading and writing because our handle has both accesses: with
  // less it would be refused whatever `held` says.
  struct Case {
    FileShare held;
    DWORD access;
    DWORD share;
    bool opens;
  } cases[] = {
      {FileShare::None, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {FileShare::Read, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {FileShare::Read, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
  };
  std::string path = In("shared.bin");
  for (const Case& c : cases) {
    auto held = OpenFile(path.c_str(), FileOpen::ReadWrite, c.held);
    ASSERT_NE(held, nullptr);
    HANDLE other = CreateFileA(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(other != INVALID_HANDLE_VALUE, c.opens)
        << "held shared " << (c.held == FileShare::Read) << ", access " << c.access;
    // Closed first, so that the refusal checked next can come only from `held`.
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    // Our own second open is refused as well: nobody may share the writer.
    EXPECT_EQ(OpenFile(path.c_str(), FileOpen::ReadWrite, FileShare::Read), nullptr);
  }
  // Each `held` was closed at the end of its pass, so the same path opens again even without
  // sharing.
  EXPECT_NE(OpenFile(path.c_str(), FileOpen::ReadWrite, FileShare::None), nullptr);
}

TEST_F(Win32Files, CopyAndRenameNeverOverwrite) {
  ASSERT_TRUE(WriteWholeFile(In("from"), "new"));
  ASSERT_TRUE(WriteWholeFile(In("taken"), "old"));

  EXPECT_TRUE(CopyFileNoOverwrite(In("from").c_str(), In("copy").c_str()));
  EXPECT_EQ(ReadWholeFile(In("copy")), "new");
  EXPECT_FALSE(CopyFileNoOverwrite(In("from").c_str(), In("taken").c_str()));
  EXPECT_EQ(ReadWholeFile(In("taken")), "old");

  // A refused rename must leave both files as they were, the source included.
  EXPECT_FALSE(RenameNoOverwrite(In("from").c_str(), In("taken").c_str()));
  EXPECT_EQ(ReadWholeFile(In("from")), "new");
  EXPECT_EQ(ReadWholeFile(In("taken")), "old");
  EXPECT_TRUE(RenameNoOverwrite(In("from").c_str(), In("moved").c_str()));
  EXPECT_FALSE(PathExists(In("from").c_str()));
  EXPECT_EQ(ReadWholeFile(In("moved")), "new");

  EXPECT_TRUE(DeleteFilePath(In("moved").c_str()));
  // Deleting a path that is already gone reports failure.
  EXPECT_FALSE(DeleteFilePath(In("moved").c_str()));
}

TEST_F(Win32Files, StampTellsOneVersionOfAFileFromTheNext) {
  WriteWholeFile(In("f.txt"), "12345");
  FileStamp first, same, grown, later;
  ASSERT_TRUE(ReadFileStamp(In("f.txt").c_str(), first));
  EXPECT_EQ(first.size, 5);
  ASSERT_TRUE(ReadFileStamp(In("f.txt").c_str(), same));
  EXPECT_EQ(first, same);
  WriteWholeFile(In("f.txt"), "1234567");
  ASSERT_TRUE(ReadFileStamp(In("f.txt").c_str(), grown));
  EXPECT_EQ(grown.size, 7);
  // The same size, written at another time.
  HANDLE h = CreateFileA(In("f.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // One second later, set by hand: two writes in quick succession might carry the same time, and
  // the test would then depend on the clock.
  uint64_t second = uint64_t(grown.modified) + 10'000'000u;  // 100 ns units
  FILETIME t = {DWORD(second), DWORD(second >> 32)};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
  CloseHandle(h);
  ASSERT_TRUE(ReadFileStamp(In("f.txt").c_str(), later));
  EXPECT_EQ(later.size, 7);
  // Only the write time was altered since `grown` was read, so the time alone must make the stamps
  // differ.
  EXPECT_NE(later, grown);
  EXPECT_FALSE(ReadFileStamp(In("missing").c_str(), later));
  EXPECT_FALSE(ReadFileStamp(dir.c_str(), later)) << "a directory has no stamp";
}

// config.bin's save: the new content takes the old file's place in one
// move, and another holder of the old file is waited for, briefly.
TEST_F(Win32Files, ReplacingContentIsWholeOrNothingAndWaitsForAHolder) {
  const std::string path = In("config.bin");
  ASSERT_TRUE(WriteWholeFile(path, "old"));
  // Compared after the replacements below, this shows that no temporary file stays beside the
  // target, whether the replacement succeeded or not.
  const std::map<std::string, bool> onlyTheFile = {
      {".", true}, {"..", true}, {"config.bin", false}};

  EXPECT_TRUE(ReplaceFileContent(path.c_str(), "new content", 11, 0));
  EXPECT_EQ(ReadWholeFile(path), "new content");
  EXPECT_EQ(ListAll(dir), onlyTheFile);
  // Made piece by piece as it is written (the status page): the pieces in
  // order, or, when the making fails midway, the old file and no new one.
  auto pieces = [](bool fail) {
    // With `fail` set both pieces are still put before the maker returns false, so all eight bytes
    // have been handed over when the replacement has to be dropped.
    return [fail](const ContentPieceSink& put) { return put("new ", 4) && put("page", 4) && !fail; };
  };
  EXPECT_FALSE(ReplaceSharedFileContentBy(path.c_str(), pieces(true), 0));
  EXPECT_EQ(ReadWholeFile(path), "new content");
  EXPECT_EQ(ListAll(dir), onlyTheFile);
  EXPECT_TRUE(ReplaceSharedFileContentBy(path.c_str(), pieces(false), 0));
  EXPECT_EQ(ReadWholeFile(path), "new page");
  EXPECT_EQ(ListAll(dir), onlyTheFile);
  EXPECT_TRUE(ReplaceFileContent(path.c_str(), "new content", 11, 0));

  auto holder = OpenFile(path.c_str(), FileOpen::ReadWrite, FileShare::None);
  ASSERT_NE(holder, nullptr);
  // The holder stays open throughout, so the wait of 100 runs out and the call must fail with the
  // old file untouched.
  EXPECT_FALSE(ReplaceFileContent(path.c_str(), "lost", 4, 100));
  EXPECT_EQ(OpenFile(path.c_str(), FileOpen::ReadWrite, FileShare::None, false, 0), nullptr);
  // The holder shares nothing, so it has to go before the content can be read back.
  holder.reset();
  EXPECT_EQ(ReadWholeFile(path), "new content");
  EXPECT_EQ(ListAll(dir), onlyTheFile);  // the refused replacement left nothing behind

  for (bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "replace" : "open");
    holder = OpenFile(path.c_str(), FileOpen::ReadWrite, FileShare::None);
    ASSERT_NE(holder, nullptr);
    // The thread lets go after 150 ms, well within the limit of 5000 given below. It resets
    // `holder` by reference, so the test must not touch that variable again before the join.
    std::thread release([&holder] {
      Sleep(150);
      holder.reset();
    });
    if (replace) {
      // EXPECT and not ASSERT while the thread runs: an early return would destroy a joinable
      // thread, which terminates the program.
      EXPECT_TRUE(ReplaceFileContent(path.c_str(), "after the wait", 14, 5000));
    } else {
      EXPECT_NE(OpenFile(path.c_str(), FileOpen::ReadWrite, FileShare::None, false, 5000), nullptr);
    }
    release.join();
  }
  // Written by the first pass; the second only opens the file and must leave the content alone.
  EXPECT_EQ(ReadWholeFile(path), "after the wait");
  EXPECT_FALSE(ReplaceFileContent(In("missing\\config.bin").c_str(), "x", 1, 0));
}

// The identity taken through an open handle, as the sender takes it.
FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  auto f = OpenFile(path.c_str(), FileOpen::ReadExisting, FileShare::Read);
  EXPECT_NE(f, nullptr) << path;
  if (f) {
    EXPECT_TRUE(f->Identify(id));
  }
  return id;
}

// Moves the last write time back by `secondsAgo`, counted from the system clock. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void SetWriteTime(const std::string& path, int64_t secondsAgo) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // FILETIME is two 32-bit halves. The union joins them for the subtraction, so a borrow from the
  // low half reaches the high one.
  ULARGE_INTEGER t;
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  // FILETIME counts units of 100 ns: 60 seconds are 600,000,000 of them.
  t.QuadPart -= uint64_t(secondsAgo * 10'000'000);
  FILETIME then{t.LowPart, t.HighPart};
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &then));
  CloseHandle(h);
}

TEST_F(Win32Files, DeleteIfUnchangedKeepsAFileThatIsNoLongerTheOneSent) {
  const std::string path = In("report.txt");
  ASSERT_TRUE(WriteWholeFile(path, "version 1"));
  // Put a minute into the past, so that any later write gets a clearly different time. A rewrite
  // of the same size could otherwise look unchanged.
  SetWriteTime(path, 60);
  const FileIdentity sent = IdentityOf(path);
  EXPECT_EQ(sent.size, 9);
  // Taking the identity must not alter it, or no file would ever match at deletion.
  EXPECT_EQ(IdentityOf(path), sent);

  struct Case {
    const char* what;
    void (*change)(const std::string& path);
  } cases[] = {
      {"appended", [](const std::string& p) {
         HANDLE h = CreateFileA(p.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         DWORD put = 0;
         WriteFile(h, "+", 1, &put, nullptr);
         CloseHandle(h);
       }},
      {"rewritten, same size", [](const std::string& p) { WriteWholeFile(p, "VERSION 1"); }},
      {"replaced by a move", [](const std::string& p) {
         // The new file has the same nine bytes. What differs is the file itself and its write
         // time, which the move brings along.
         WriteWholeFile(p + ".new", "version 1");
         MoveFileExA((p + ".new").c_str(), p.c_str(), MOVEFILE_REPLACE_EXISTING);
       }},
  };
  for (const Case& c : cases) {
    // A refused deletion leaves the changed file in place, so each case first restores the content
    // and the old time.
    ASSERT_TRUE(WriteWholeFile(path, "version 1"));
    SetWriteTime(path, 60);
    const FileIdentity before = IdentityOf(path);
    c.change(path);
    EXPECT_EQ(DeleteIfUnchanged(path.c_str(), before), Removal::Changed) << c.what;
    EXPECT_TRUE(PathExists(path.c_str())) << c.what;
  }

  // Taken after the last change, so from here on a refusal cannot be due to a difference.
  const FileIdentity now = IdentityOf(path);
  {
    // A writer that still has it open keeps it; so does the sender's own
    // no-share open.
    auto writer = OpenFile(path.c_str(), FileOpen::ReadWrite, FileShare::Read);
    ASSERT_NE(writer, nullptr);
    // The file still matches `now`, so the answer is Failed and not Changed: the open handle is
    // what stands in the way.
    EXPECT_EQ(DeleteIfUnchanged(path.c_str(), now), Removal::Failed);
  }
  // The writer was closed at the end of the block. The same identity now deletes the file, and a
  // second call tells a file already gone from one that could not be removed.
  EXPECT_EQ(DeleteIfUnchanged(path.c_str(), now), Removal::Deleted);
  EXPECT_FALSE(PathExists(path.c_str()));
  EXPECT_EQ(DeleteIfUnchanged(path.c_str(), now), Removal::Missing);
}

TEST_F(Win32Files, SinceLastWriteFollowsTheSystemClock) {
  const std::string path = In("export.csv");
  int64_t ms = -1;
  EXPECT_FALSE(SinceLastWrite(path.c_str(), ms));
  ASSERT_TRUE(WriteWholeFile(path, "x"));
  ASSERT_TRUE(SinceLastWrite(path.c_str(), ms));
  EXPECT_LT(ms, 60'000);
  // A slightly negative age is accepted, as the file's time and the current time are taken at
  // different moments.
  EXPECT_GT(ms, -60'000);
  SetWriteTime(path, 3600);
  ASSERT_TRUE(SinceLastWrite(path.c_str(), ms));
  // An hour is 3,600,000 ms; the bounds leave 10 seconds below it and 100 above for a slow run.
  EXPECT_GT(ms, 3590'000);
  EXPECT_LT(ms, 3700'000);
}

TEST_F(Win32Files, DirectoriesHiddenOrNot) {
  std::string hidden = In("hidden"), shown = In("shown");
  EXPECT_TRUE(MakeDirectory(hidden.c_str(), true));
  EXPECT_TRUE(MakeDirectory(shown.c_str(), false));
  EXPECT_TRUE(GetFileAttributesA(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(GetFileAttributesA(shown.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  // This is what proves the directory exists: for a missing path GetFileAttributesA returns all
  // bits set, the hidden one among them.
  EXPECT_TRUE(IsDirectory(hidden.c_str()));
  EXPECT_TRUE(MakeDirectory(shown.c_str(), false));  // already there

  ASSERT_TRUE(WriteWholeFile(In("file"), ""));
  // An existing directory counts as success, but a file of that name does not, and it stays a
  // file.
  EXPECT_FALSE(MakeDirectory(In("file").c_str(), false));
  EXPECT_FALSE(IsDirectory(In("file").c_str()));
  EXPECT_TRUE(PathExists(In("file").c_str()));
}

TEST_F(Win32Files, ProgramPathAndCurrentDirectory) {
  char path[MAX_PATH];
  ASSERT_TRUE(ProgramFilePath(path, sizeof path));
  std::string program = path;
  EXPECT_EQ(program.substr(1, 2), ":\\");
  // 14 is the length of "files_test.exe".
  EXPECT_EQ(program.substr(program.size() - 14), "files_test.exe");
  EXPECT_FALSE(ProgramFilePath(path, program.size()));  // no room for the zero

  char before[MAX_PATH];
  ASSERT_TRUE(CurrentDirectory(before, sizeof before));
  ASSERT_TRUE(ChangeDirectory(dir.c_str()));
  char now[MAX_PATH];
  ASSERT_TRUE(CurrentDirectory(now, sizeof now));
  EXPECT_STREQ(now, dir.c_str());
  // Three characters and the zero are all that would fit, and the scratch path is longer.
  EXPECT_FALSE(CurrentDirectory(now, 4));
  EXPECT_FALSE(ChangeDirectory(In("missing").c_str()));
  // The current directory belongs to the whole process, so it is put back for the tests that run
  // after this one.
  ChangeDirectory(before);
}

// JoinPath leaves out the separator after "C:\" because the root already ends in one. A trailing
// backslash alone does not make a root, as "C:\dir\" shows.
TEST(Win32RootDirectory, OnlyADriveRootTakesANameWithoutSeparator) {
  EXPECT_TRUE(IsRootDirectory("C:\\"));
  EXPECT_FALSE(IsRootDirectory("C:"));
  EXPECT_FALSE(IsRootDirectory("C:\\a"));
  EXPECT_FALSE(IsRootDirectory("C:\\dir\\"));
  EXPECT_EQ(JoinPath("C:\\", "x.txt"), "C:\\x.txt");
  EXPECT_EQ(JoinPath("C:\\in", "x.txt"), "C:\\in\\x.txt");
  // Without the added separator "C:x.txt" would mean a file in the drive's current directory, not
  // in its root.
  EXPECT_EQ(JoinPath("C:", "x.txt"), "C:\\x.txt");
}

}  // namespace
