// Which directories a tick lists, against a scripted change notification.
#include "sched/empty_directories.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace brenko;

namespace {

// Each directory gets an id of its own, a name in `aliasOf` its target's,
// a name in `unwatchable` none. The test scripts what Collect reports.
class ScriptedWatch : public DirectoryWatch {
 public:
  struct State {
    std::map<std::string, std::string> aliasOf;
    std::set<std::string> unwatchable;
    std::map<std::string, int> ids;
    std::vector<int> removed;
    int adds = 0;
    DirectoryChanges next;
  };
  explicit ScriptedWatch(State& state) : s_(state) {}

  int Add(const char* name) override {
    ++s_.adds;
    if (s_.unwatchable.count(name)) return -1;
    std::string dir = s_.aliasOf.count(name) ? s_.aliasOf[name] : name;
    if (!s_.ids.count(dir)) s_.ids[dir] = s_.adds;
    return s_.ids[dir];
  }
  void Remove(int id) override { s_.removed.push_back(id); }
  DirectoryChanges Collect() override {
    DirectoryChanges out = s_.next;
    s_.next = {};
    return out;
  }

 private:
  State& s_;
};

class EmptyDirectoriesTest : public ::testing::Test {
 protected:
  ScriptedWatch::State watch;
  EmptyDirectories remembered{std::make_unique<ScriptedWatch>(watch)};
  uint64_t now = 1'000'000;

  // One tick over `dirs`, every listing finding them empty; the ones listed.
  std::vector<std::string> Tick(const std::vector<std::string>& dirs) {
    remembered.StartTick(now);
    std::vector<std::string> listed;
    for (const std::string& dir : dirs) {
      if (!remembered.MustList(dir)) continue;
      listed.push_back(dir);
      remembered.FoundEmpty(dir);
    }
    return listed;
  }
  int IdOf(const std::string& dir) { return watch.ids.at(dir); }
};

using Dirs = std::vector<std::string>;

TEST_F(EmptyDirectoriesTest, ListsOnceThenOnlyWhatTheWatchReports) {
  EXPECT_EQ(Tick({"a", "b", "c"}), (Dirs{"a", "b", "c"}));
  EXPECT_EQ(Tick({"a", "b", "c"}), Dirs{});

  watch.next.touched = {IdOf("b")};
  EXPECT_EQ(Tick({"a", "b", "c"}), Dirs{"b"});
  EXPECT_EQ(watch.adds, 3) << "a touched watch goes on watching";

  watch.next.ended = {IdOf("c")};
  watch.ids.erase("c");
  EXPECT_EQ(Tick({"a", "b", "c"}), Dirs{"c"});
  EXPECT_EQ(watch.adds, 4) << "an ended watch is made again before the listing";
  EXPECT_EQ(Tick({"a", "b", "c"}), Dirs{});

  watch.next.all = true;
  EXPECT_EQ(Tick({"a", "b", "c"}), (Dirs{"a", "b", "c"}));
}

TEST_F(EmptyDirectoriesTest, ADirectoryThatHeldSomethingIsListedEveryTick) {
  for (int tick = 0; tick < 3; ++tick) {
    remembered.StartTick(now);
    EXPECT_TRUE(remembered.MustList("full"));  // no FoundEmpty: it held a file
  }
}

TEST_F(EmptyDirectoriesTest, ADirectoryThatCannotBeWatchedIsListedEveryTick) {
  watch.unwatchable = {"share"};
  EXPECT_EQ(Tick({"local", "share"}), (Dirs{"local", "share"}));
  EXPECT_EQ(Tick({"local", "share"}), Dirs{"share"});
  EXPECT_EQ(Tick({"local", "share"}), Dirs{"share"});
}

TEST_F(EmptyDirectoriesTest, ATouchListsEveryNameOfTheDirectory) {
  watch.aliasOf = {{"link-to-d", "d"}};
  Tick({"d", "link-to-d", "other"});
  watch.next.touched = {IdOf("d")};
  EXPECT_EQ(Tick({"d", "link-to-d", "other"}), (Dirs{"d", "link-to-d"}));
}

TEST_F(EmptyDirectoriesTest, RemembersForAMinuteThenRelistsAFewATick) {
  Dirs dirs;
  for (int i = 0; i < 2 * EmptyDirectories::kRechecksPerTick + 5; ++i) dirs.push_back("d" + std::to_string(i));
  ASSERT_EQ(Tick(dirs).size(), dirs.size());

  now += EmptyDirectories::kRecheckMs - 1;
  EXPECT_EQ(Tick(dirs), Dirs{});
  now += 1;
  size_t relisted = 0;
  for (int tick = 0; tick < 3; ++tick) {
    size_t n = Tick(dirs).size();
    EXPECT_LE(n, size_t(EmptyDirectories::kRechecksPerTick)) << "tick " << tick;
    relisted += n;
  }
  EXPECT_EQ(relisted, dirs.size()) << "every directory relisted, spread over ticks";
  EXPECT_EQ(watch.removed.size(), dirs.size()) << "each under a watch made anew";
  EXPECT_EQ(watch.adds, int(2 * dirs.size()));
  EXPECT_EQ(Tick(dirs), Dirs{});
}

TEST_F(EmptyDirectoriesTest, DirectoriesNoLongerAskedAboutGiveTheirWatchBack) {
  watch.aliasOf = {{"alias-of-kept", "kept"}};
  Tick({"kept", "alias-of-kept", "gone"});
  const int gone = IdOf("gone");

  for (int tick = 0; tick < 4; ++tick) {
    now += EmptyDirectories::kRecheckMs / 2;
    watch.next.touched = {IdOf("kept")};  // kept listed by notice, never due
    Tick({"kept"});
  }
  EXPECT_EQ(watch.removed, std::vector<int>{gone}) << "the shared watch still serves \"kept\"";

  EXPECT_EQ(Tick({"kept", "gone"}), Dirs{"gone"}) << "forgotten: listed again when asked";
}

TEST_F(EmptyDirectoriesTest, TicksFarApartStillRelistOnlyAFew) {
  Dirs dirs;
  for (int i = 0; i < 3 * EmptyDirectories::kRechecksPerTick; ++i) dirs.push_back("d" + std::to_string(i));
  Tick(dirs);
  for (int tick = 0; tick < 3; ++tick) {
    now += 5 * EmptyDirectories::kRecheckMs;  // a check interval of minutes
    EXPECT_EQ(Tick(dirs).size(), size_t(EmptyDirectories::kRechecksPerTick)) << "tick " << tick;
  }
}

}  // namespace
