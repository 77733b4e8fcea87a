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

Dirs Named(int count) {
  Dirs dirs;
  for (int i = 0; i < count; ++i) dirs.push_back("d" + std::to_string(i));
  return dirs;
}

// Ticks every `tickMs` for a few minutes over `count` directories that stay
// empty: each is relisted within a minute and a tick of its last listing,
// no tick relists more than its share of the set (the first minute's
// included), and fast ticks do not relist more often than once a minute.
TEST_F(EmptyDirectoriesTest, RelistsEveryDirectoryOnceAMinuteAtAnyTickRate) {
  const uint64_t minute = EmptyDirectories::kRecheckMs;
  struct Case {
    int count;
    uint64_t tickMs;
  } cases[] = {{2000, 1000}, {1000, 1000}, {3, 10}, {250, 7000}, {1, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " directories, a tick every " + std::to_string(c.tickMs) + " ms");
    ScriptedWatch::State fresh;
    EmptyDirectories dirs{std::make_unique<ScriptedWatch>(fresh)};
    const Dirs names = Named(c.count);
    std::map<std::string, uint64_t> lastListed;
    const uint64_t start = now;
    uint64_t longestGap = 0;
    size_t relisted = 0, mostInATick = 0;
    for (uint64_t t = start; t <= start + 4 * minute; t += c.tickMs) {
      dirs.StartTick(t);
      size_t thisTick = 0;
      for (const std::string& dir : names) {
        if (!dirs.MustList(dir)) continue;
        if (lastListed.count(dir)) {
          longestGap = std::max(longestGap, t - lastListed[dir]);
          ++thisTick;
        }
        lastListed[dir] = t;
        dirs.FoundEmpty(dir);
      }
      relisted += thisTick;
      mostInATick = std::max(mostInATick, thisTick);
      // Not yet due anywhere near the end: a directory not listed for a
      // minute and a tick would be a broken bound.
      for (const auto& [dir, at] : lastListed) ASSERT_LE(t - at, minute + c.tickMs) << dir;
    }
    EXPECT_LE(longestGap, minute + c.tickMs);
    const size_t share = (size_t(c.count) * c.tickMs + minute - 1) / minute;
    EXPECT_LE(mostInATick, std::max<size_t>(share, EmptyDirectories::kLeastRechecks));
    EXPECT_LE(relisted, size_t(c.count) * 5) << "four minutes: four rounds, and the one begun";
    EXPECT_EQ(fresh.removed.size(), 0u) << "each name still leads to its directory: its watch stays";
  }
}

TEST_F(EmptyDirectoriesTest, ADirectoryLeftAloneInTheRoundIsStillRelistedInAMinute) {
  const Dirs dirs = Named(10);
  const uint64_t start = now;
  Tick(dirs);
  // Just after a relisting, all but the last begin to hold files: listed on
  // every tick, no longer remembered, so the round's pace falls to a tenth.
  for (now += 1000; now < start + 25'000; now += 1000) Tick(dirs);
  for (int i = 0; i < 9; ++i) watch.next.touched.push_back(IdOf(dirs[size_t(i)]));
  bool relisted = false;
  for (; now <= start + EmptyDirectories::kRecheckMs + 1000 && !relisted; now += 1000) {
    remembered.StartTick(now);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(remembered.MustList(dirs[size_t(i)]));
    relisted = remembered.MustList(dirs[9]);
  }
  EXPECT_TRUE(relisted) << "d9 waits past a minute and a tick";
}

TEST_F(EmptyDirectoriesTest, TicksAMinuteOrMoreApartRelistEverything) {
  const Dirs dirs = Named(40);
  Tick(dirs);
  for (uint64_t gap : {EmptyDirectories::kRecheckMs, 5 * EmptyDirectories::kRecheckMs}) {
    now += gap;
    EXPECT_EQ(Tick(dirs), dirs) << gap << " ms";
  }
}

TEST_F(EmptyDirectoriesTest, ARelistingWatchesTheNameAnewOnlyWhenItLeadsElsewhere) {
  Tick({"out"});
  const int first = IdOf("out");
  now += EmptyDirectories::kRecheckMs;
  EXPECT_EQ(Tick({"out"}), Dirs{"out"});
  EXPECT_EQ(watch.adds, 2) << "watched again by its name";
  EXPECT_TRUE(watch.removed.empty()) << "the same directory: the watch stays";

  // Its parent renamed and a new directory made under the old name.
  watch.aliasOf = {{"out", "new-out"}};
  now += EmptyDirectories::kRecheckMs;
  EXPECT_EQ(Tick({"out"}), Dirs{"out"});
  EXPECT_EQ(watch.removed, std::vector<int>{first});
  watch.next.touched = {first};  // the old directory's news no longer count
  EXPECT_EQ(Tick({"out"}), Dirs{});
  watch.next.touched = {IdOf("new-out")};
  EXPECT_EQ(Tick({"out"}), Dirs{"out"});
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

}  // namespace
