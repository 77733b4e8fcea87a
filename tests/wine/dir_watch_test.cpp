// Directory change notification under Wine: which changes are noticed, that
// quiet directories stay quiet, watches that end or are removed, and more
// directories than one wait can take.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/dir_watch.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

using wine_test::NewScratchDir;
using wine_test::WaitFor;
using wine_test::WriteWholeFile;

// Wine passes notifications on through the wineserver, a little later than
// the change itself.
constexpr DWORD kReportLimitMs = 10000;

// Everything the watch reported over a number of Collect calls.
struct Reports {
  std::multiset<int> touched;
  std::multiset<int> ended;
  bool all = false;

  void Add(const DirectoryChanges& c) {
    touched.insert(c.touched.begin(), c.touched.end());
    ended.insert(c.ended.begin(), c.ended.end());
    all = all || c.all;
  }
  bool Touched(int id) const { return touched.count(id) > 0; }
  bool Ended(int id) const { return ended.count(id) > 0; }
};

// Collects until `done` holds for what was reported so far, or the limit.
bool CollectUntil(DirectoryWatch& watch, Reports* seen,
                  const std::function<bool(const Reports&)>& done) {
  return WaitFor(
      [&] {
        seen->Add(watch.Collect());
        return done(*seen);
      },
      kReportLimitMs);
}

bool CollectUntilTouched(DirectoryWatch& watch, Reports* seen, int id) {
  return CollectUntil(watch, seen, [id](const Reports& r) { return r.Touched(id); });
}

std::string In(const std::string& dir, const std::string& name) { return dir + "\\" + name; }
bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct NameChange {
  const char* what;
  std::function<bool(const std::string& dir, const std::string& elsewhere)> before;
  std::function<bool(const std::string& dir, const std::string& elsewhere)> change;
};

bool Nothing(const std::string&, const std::string&) { return true; }

const NameChange kNoticed[] = {
    {"file created", Nothing,
     [](auto& d, auto&) { return WriteWholeFile(In(d, "new.txt"), "x"); }},
    {"file deleted", [](auto& d, auto&) { return WriteWholeFile(In(d, "old.txt"), "x"); },
     [](auto& d, auto&) { return DeleteFileA(In(d, "old.txt").c_str()) != 0; }},
    {"file renamed within",
     [](auto& d, auto&) { return WriteWholeFile(In(d, "a.txt"), "x"); },
     [](auto& d, auto&) { return MoveFileA(In(d, "a.txt").c_str(), In(d, "b.txt").c_str()) != 0; }},
    {"file moved in",
     [](auto&, auto& e) { return WriteWholeFile(In(e, "in.txt"), "x"); },
     [](auto& d, auto& e) {
       return MoveFileA(In(e, "in.txt").c_str(), In(d, "in.txt").c_str()) != 0;
     }},
    {"file moved out",
     [](auto& d, auto&) { return WriteWholeFile(In(d, "out.txt"), "x"); },
     [](auto& d, auto& e) {
       return MoveFileA(In(d, "out.txt").c_str(), In(e, "out.txt").c_str()) != 0;
     }},
    {"file with a Cyrillic name created", Nothing,
     [](auto& d, auto&) { return WriteWholeFile(In(d, "Отчёт.txt"), "x"); }},
    {"subdirectory created", Nothing,
     [](auto& d, auto&) { return CreateDirectoryA(In(d, "sub").c_str(), nullptr) != 0; }},
    {"subdirectory removed",
     [](auto& d, auto&) { return CreateDirectoryA(In(d, "sub").c_str(), nullptr) != 0; },
     [](auto& d, auto&) { return RemoveDirectoryA(In(d, "sub").c_str()) != 0; }},
};

TEST(Win32DirectoryWatch, NoticesEveryNameChangeInTheDirectory) {
  for (const NameChange& c : kNoticed) {
    SCOPED_TRACE(c.what);
    std::string dir = NewScratchDir("watch");
    std::string elsewhere = NewScratchDir("elsewhere");
    ASSERT_TRUE(c.before(dir, elsewhere));
    auto watch = MakeDirectoryWatch();
    int id = watch->Add(dir.c_str());
    ASSERT_GE(id, 0);

    ASSERT_TRUE(c.change(dir, elsewhere));
    Reports seen;
    EXPECT_TRUE(CollectUntilTouched(*watch, &seen, id));
    EXPECT_FALSE(seen.Ended(id));
    EXPECT_FALSE(seen.all);
  }
}

TEST(Win32DirectoryWatch, QuietDirectoryIsNotReportedAndAReportedOneWatchesOn) {
  std::string quiet = NewScratchDir("quiet");
  std::string busy = NewScratchDir("busy");
  ASSERT_TRUE(WriteWholeFile(In(quiet, "kept.txt"), "old"));
  auto watch = MakeDirectoryWatch();
  int quietId = watch->Add(quiet.c_str());
  int busyId = watch->Add(busy.c_str());
  ASSERT_GE(quietId, 0);
  ASSERT_GE(busyId, 0);
  ASSERT_NE(quietId, busyId);

  // A file's content changing is not a name change, and the watch does not
  // ask for it.
  ASSERT_TRUE(WriteWholeFile(In(quiet, "kept.txt"), "new content"));
  ASSERT_TRUE(WriteWholeFile(In(busy, "1"), "x"));
  Reports seen;
  ASSERT_TRUE(CollectUntilTouched(*watch, &seen, busyId));
  EXPECT_FALSE(seen.Touched(quietId));

  // Once reported, the busy directory is quiet again until its next change,
  // and that change is reported in turn.
  ASSERT_TRUE(WriteWholeFile(In(quiet, "1"), "x"));
  Reports next;
  ASSERT_TRUE(CollectUntilTouched(*watch, &next, quietId));
  EXPECT_FALSE(next.Touched(busyId));
  ASSERT_TRUE(WriteWholeFile(In(busy, "2"), "x"));
  Reports again;
  EXPECT_TRUE(CollectUntilTouched(*watch, &again, busyId));
  EXPECT_TRUE(seen.ended.empty() && next.ended.empty() && again.ended.empty());
}

TEST(Win32DirectoryWatch, RemovedWatchReportsNothingMore) {
  std::string removed = NewScratchDir("removed");
  std::string kept = NewScratchDir("kept");
  auto watch = MakeDirectoryWatch();
  int removedId = watch->Add(removed.c_str());
  int keptId = watch->Add(kept.c_str());
  ASSERT_GE(removedId, 0);
  ASSERT_GE(keptId, 0);

  watch->Remove(removedId);
  ASSERT_TRUE(WriteWholeFile(In(removed, "1"), "x"));
  ASSERT_TRUE(WriteWholeFile(In(kept, "1"), "x"));
  Reports seen;
  ASSERT_TRUE(CollectUntilTouched(*watch, &seen, keptId));
  EXPECT_FALSE(seen.Touched(removedId));
  EXPECT_FALSE(seen.Ended(removedId));

  // The handle is closed: a directory the watch let go of is deleted at
  // once (an open handle would keep it in place).
  ASSERT_TRUE(DeleteFileA(In(removed, "1").c_str()));
  ASSERT_TRUE(RemoveDirectoryA(removed.c_str()));
  EXPECT_FALSE(Exists(removed));
}

// A watched directory renamed away leaves its old path empty; the next change
// inside it (the handle follows the directory) ends the watch, once.
TEST(Win32DirectoryWatch, DirectoryMovedAwayEndsItsWatchOnce) {
  std::string parent = NewScratchDir("moved");
  std::string dir = In(parent, "outbox");
  std::string other = NewScratchDir("other");
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  auto watch = MakeDirectoryWatch();
  int id = watch->Add(dir.c_str());
  int otherId = watch->Add(other.c_str());
  ASSERT_GE(id, 0);
  ASSERT_GE(otherId, 0);

  ASSERT_TRUE(MoveFileA(dir.c_str(), In(parent, "renamed").c_str()));
  ASSERT_TRUE(WriteWholeFile(In(In(parent, "renamed"), "f"), "x"));
  Reports seen;
  ASSERT_TRUE(CollectUntil(*watch, &seen, [&](const Reports& r) { return r.Ended(id); }));
  EXPECT_FALSE(seen.Touched(id));

  // Ended means closed: later changes bring no second report of it.
  ASSERT_TRUE(WriteWholeFile(In(In(parent, "renamed"), "g"), "x"));
  ASSERT_TRUE(WriteWholeFile(In(other, "1"), "x"));
  ASSERT_TRUE(CollectUntilTouched(*watch, &seen, otherId));
  EXPECT_EQ(seen.ended.count(id), 1u);
  EXPECT_FALSE(seen.Ended(otherId));
}

// Windows completes the notification of a directory being deleted, and the
// watch ends. Wine reports nothing: the deleted directory stays in place,
// still a directory, as long as a handle is open on it. Either way the
// directory is gone once its watch has ended or been removed.
TEST(Win32DirectoryWatch, DeletedDirectoryIsGoneOnceItsWatchEndsOrIsRemoved) {
  std::string doomed = NewScratchDir("doomed");
  std::string other = NewScratchDir("other");
  ASSERT_TRUE(WriteWholeFile(In(doomed, "left.txt"), "x"));
  auto watch = MakeDirectoryWatch();
  int doomedId = watch->Add(doomed.c_str());
  int otherId = watch->Add(other.c_str());
  ASSERT_GE(doomedId, 0);
  ASSERT_GE(otherId, 0);

  ASSERT_TRUE(DeleteFileA(In(doomed, "left.txt").c_str()));
  ASSERT_TRUE(RemoveDirectoryA(doomed.c_str()));
  ASSERT_TRUE(WriteWholeFile(In(other, "1"), "x"));
  Reports seen;
  ASSERT_TRUE(CollectUntilTouched(*watch, &seen, otherId));
  // Nothing later can be waited on under Wine; a report from Windows that
  // arrives after the other directory's is collected here too.
  seen.Add(watch->Collect());

  if (!seen.Ended(doomedId)) watch->Remove(doomedId);
  EXPECT_FALSE(Exists(doomed));
  EXPECT_FALSE(seen.Ended(otherId));
  EXPECT_LE(seen.ended.count(doomedId), 1u);
}

TEST(Win32DirectoryWatch, WatchesMoreDirectoriesThanOneWaitTakes) {
  constexpr int kDirs = 70;
  std::vector<std::string> dirs;
  std::vector<int> ids;
  auto watch = MakeDirectoryWatch();
  for (int i = 0; i < kDirs; ++i) {
    dirs.push_back(NewScratchDir("many"));
    ids.push_back(watch->Add(dirs.back().c_str()));
    ASSERT_GE(ids.back(), 0);
  }
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), size_t(kDirs));

  for (int which : {kDirs - 1, 0}) {
    SCOPED_TRACE(which);
    ASSERT_TRUE(WriteWholeFile(In(dirs[which], "f"), "x"));
    Reports seen;
    ASSERT_TRUE(CollectUntilTouched(*watch, &seen, ids[which]));
    EXPECT_EQ(seen.touched, std::multiset<int>{ids[which]});
    EXPECT_TRUE(seen.ended.empty());
  }
}

// Several handles signalled at once, in one chunk and across chunks, all come
// out of a single Collect. The test's own notification handles on the same
// directories tell when the system has passed the changes on.
TEST(Win32DirectoryWatch, OneCollectReportsEverySignalledDirectory) {
  constexpr int kDirs = 70;
  const std::vector<int> changed = {1, 5, 63, 64, 69};
  std::vector<std::string> dirs;
  std::vector<int> ids;
  auto watch = MakeDirectoryWatch();
  for (int i = 0; i < kDirs; ++i) {
    dirs.push_back(NewScratchDir("chunk"));
    ids.push_back(watch->Add(dirs.back().c_str()));
    ASSERT_GE(ids.back(), 0);
  }
  std::vector<HANDLE> probes;
  for (int i : changed) {
    HANDLE h = FindFirstChangeNotificationA(dirs[i].c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    probes.push_back(h);
  }

  for (int i : changed) ASSERT_TRUE(WriteWholeFile(In(dirs[i], "f"), "x"));
  EXPECT_EQ(WaitForMultipleObjects(DWORD(probes.size()), probes.data(), TRUE, kReportLimitMs),
            WAIT_OBJECT_0);
  for (HANDLE h : probes) FindCloseChangeNotification(h);

  DirectoryChanges c = watch->Collect();
  std::multiset<int> expected;
  for (int i : changed) expected.insert(ids[i]);
  EXPECT_EQ(std::multiset<int>(c.touched.begin(), c.touched.end()), expected);
  EXPECT_TRUE(c.ended.empty());
}

TEST(Win32DirectoryWatch, PathThatIsNoDirectoryCannotBeWatched) {
  std::string dir = NewScratchDir("not");
  ASSERT_TRUE(WriteWholeFile(In(dir, "plain.txt"), "x"));
  auto watch = MakeDirectoryWatch();
  for (const std::string& path : {In(dir, "missing"), In(dir, "plain.txt"), std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(watch->Add(path.c_str()), -1);
  }
  EXPECT_TRUE(watch->Collect().touched.empty());
}

}  // namespace
