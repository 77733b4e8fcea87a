// Directory change notification on a real file system.
#include "platform/dir_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "sched_fakes.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Case {
  const char* what;
  std::function<void(const std::string& dir, const std::string& outside)> change;
  bool touched, ended;  // `touched` counts only where the watch goes on
};

TEST(DirectoryWatch, ReportsEntriesComingAndGoingAndTheDirectoryGoingAway) {
  const Case cases[] = {
      {"file created", [](auto& d, auto&) { WriteFile(d + "/new"); }, true, false},
      {"file deleted", [](auto& d, auto&) { fs::remove(d + "/old"); }, true, false},
      {"file renamed within", [](auto& d, auto&) { fs::rename(d + "/old", d + "/renamed"); }, true, false},
      {"file moved in", [](auto& d, auto& o) { fs::rename(o + "/file", d + "/file"); }, true, false},
      {"file moved out", [](auto& d, auto& o) { fs::rename(d + "/old", o + "/old"); }, true, false},
      {"subdirectory made", [](auto& d, auto&) { fs::create_directory(d + "/sub"); }, true, false},
      {"file content changed", [](auto& d, auto&) { WriteFile(d + "/old", "other"); }, false, false},
      {"directory deleted", [](auto& d, auto&) { fs::remove_all(d); }, false, true},
      {"directory renamed", [](auto& d, auto& o) { fs::rename(d, o + "/moved"); }, false, true},
  };
  for (const Case& c : cases) {
    TempDir scratch;
    std::string dir = scratch.Sub("watched"), outside = scratch.Sub("outside");
    WriteFile(dir + "/old");
    WriteFile(outside + "/file");
    auto watch = MakeDirectoryWatch();
    int id = watch->Add(dir.c_str());
    ASSERT_GE(id, 0) << c.what;

    c.change(dir, outside);
    DirectoryChanges changes = watch->Collect();
    EXPECT_FALSE(changes.all) << c.what;
    if (c.ended) {
      EXPECT_THAT(changes.ended, ElementsAre(id)) << c.what;  // touched or not before
    } else {
      EXPECT_EQ(!changes.touched.empty(), c.touched) << c.what;
      EXPECT_THAT(changes.ended, IsEmpty()) << c.what;
    }
    for (int touched : changes.touched) EXPECT_EQ(touched, id) << c.what;

    WriteFile(outside + "/after");  // queued events of an ended watch are not told again
    EXPECT_THAT(watch->Collect().ended, IsEmpty()) << c.what;
  }
}

TEST(DirectoryWatch, NothingToWatchGivesNoId) {
  TempDir scratch;
  WriteFile(scratch.path + "/plain-file");
  auto watch = MakeDirectoryWatch();
  EXPECT_EQ(watch->Add((scratch.path + "/missing").c_str()), -1);
  EXPECT_EQ(watch->Add((scratch.path + "/plain-file").c_str()), -1);
  EXPECT_EQ(watch->Add(""), -1);
}

TEST(DirectoryWatch, TwoNamesOfOneDirectoryShareAWatchAndRemoveEndsIt) {
  TempDir scratch;
  std::string dir = scratch.Sub("d"), link = scratch.path + "/link";
  fs::create_directory_symlink(dir, link);
  auto watch = MakeDirectoryWatch();
  int id = watch->Add(dir.c_str());
  ASSERT_GE(id, 0);
  EXPECT_EQ(watch->Add(link.c_str()), id);

  WriteFile(link + "/through-the-link");
  EXPECT_THAT(watch->Collect().touched, ElementsAre(id));

  watch->Remove(id);
  WriteFile(dir + "/after-remove");
  DirectoryChanges changes = watch->Collect();
  EXPECT_THAT(changes.touched, IsEmpty());
  EXPECT_THAT(changes.ended, IsEmpty());
}

TEST(DirectoryWatch, NamesFromTheProgramAreCp1251) {
  TempDir scratch;
  std::string utf8 = scratch.Sub("\xD0\xB2\xD1\x85\xD0\xBE\xD0\xB4");  // "вход" in UTF-8
  auto watch = MakeDirectoryWatch();
  int id = watch->Add((scratch.path + "/вход").c_str());  // CP1251 literal
  ASSERT_GE(id, 0);
  WriteFile(utf8 + "/f");
  EXPECT_THAT(watch->Collect().touched, ElementsAre(id));
}

}  // namespace
