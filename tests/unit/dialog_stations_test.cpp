// The stations dialog's work on the live table: stepping, storing, adding
// and deleting, and what a worker holding a snapshot sees meanwhile.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/station_editing.h"

using namespace brenko;

namespace {

StationRecord Named(const std::string& name) {
  StationRecord r{};
  std::strcpy(r.name, name.c_str());
  std::strcpy(r.password, (name + "-secret").c_str());
  std::strcpy(r.inboxDir, ("C:\\in\\" + name).c_str());
  r.windowEndHour = 23;
  return r;
}

std::vector<std::string> Names(const StationList& list) {
  std::vector<std::string> names;
  for (const StationRecord& r : list) names.push_back(r.name);
  return names;
}

class StationEditing : public ::testing::Test {
 protected:
  void Use(const std::vector<std::string>& names) {
    StationList list;
    for (const std::string& n : names) list.push_back(Named(n));
    config.UseStations(std::move(list));
    editor.Restart();
  }
  std::vector<std::string> TableNames() const { return Names(*config.stations.Snapshot()); }
  // Deletes the shown station and steps back, as the dialog does.
  bool DeleteAndStep() {
    if (!editor.DeleteShown()) return false;
    StationRecord shown;
    editor.Navigate(kShowPrevious, shown);
    return true;
  }

  Configuration config;
  StationEditor editor{config};

  StationForm Form(const std::string& name) {
    StationForm f;
    f.name = name;
    f.login = "login-" + name;
    f.password = f.passwordAgain = "pw-" + name;
    f.phone = "8-800";
    f.inboxDir = "D:\\in";
    f.outboxDir = "D:\\out";
    f.startHour = "8";
    f.startMinute = "05";
    f.endHour = "99";
    f.endMinute = "";
    return f;
  }
};

TEST_F(StationEditing, SteppingAndTheButtonsItEnables) {
  struct Case {
    int index, direction, count, shown;
    bool previous, next;
  } cases[] = {
      {0, kShowSame, 1, 0, false, false},   // one station: both disabled
      {0, kShowSame, 3, 0, false, true},    // first of three
      {0, kShowNext, 3, 1, true, true},
      {1, kShowNext, 3, 2, true, false},    // the third: no next
      {2, kShowPrevious, 3, 1, true, true},
      {0, kShowPrevious, 3, 1, true, true},   // the first was deleted: index 1
      {0, kShowPrevious, 1, 0, false, false}, // only one left
      {2, kShowNext, 3, 2, true, false},      // never past the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " dir " << c.direction << " of " << c.count);
    int shown = NavigatedIndex(c.index, c.direction, c.count);
    EXPECT_EQ(shown, c.shown);
    NavigationButtons b = NavigationFor(shown, c.count);
    EXPECT_EQ(b.previous, c.previous);
    EXPECT_EQ(b.next, c.next);
  }
}

TEST_F(StationEditing, StoreOverwritesTheShownStationWithEveryField) {
  Use({"A", "B", "C"});
  editor.Show(1);
  ASSERT_TRUE(editor.Store(Form("Б")));
  StationRecord r = (*config.stations.Snapshot())[1];
  EXPECT_STREQ(r.name, "Б");
  EXPECT_STREQ(r.login, "login-Б");
  EXPECT_STREQ(r.password, "pw-Б");
  EXPECT_STREQ(r.phone, "8-800");
  EXPECT_STREQ(r.inboxDir, "D:\\in");
  EXPECT_STREQ(r.outboxDir, "D:\\out");
  EXPECT_EQ(r.windowStartHour, 8);
  EXPECT_EQ(r.windowStartMinute, 5);
  EXPECT_EQ(r.windowEndHour, 99);
  EXPECT_EQ(r.windowEndMinute, 0);
  // The shorter inbox path leaves nothing of the longer one behind.
  EXPECT_EQ(std::string(r.inboxDir, 10), std::string("D:\\in\0\0\0\0\0", 10));
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"A", "Б", "C"}));
  EXPECT_EQ(config.settings.stationCount, 3);
}

TEST_F(StationEditing, DifferentPasswordsKeepThePreviousOneAndStoreTheRest) {
  Use({"A", "B"});
  editor.Show(1);
  StationForm f = Form("B2");
  f.passwordAgain = "typo";
  ASSERT_TRUE(editor.Store(f));
  StationRecord r = (*config.stations.Snapshot())[1];
  EXPECT_STREQ(r.password, "B-secret");
  EXPECT_STREQ(r.name, "B2");
  EXPECT_STREQ(r.login, "login-B2");

  // A new station has no previous password: it gets none.
  editor.BeginAdding();
  ASSERT_TRUE(editor.Store(f));
  EXPECT_STREQ((*config.stations.Snapshot())[2].password, "");
}

TEST_F(StationEditing, AddedStationIsAppendedShownAndStoredOverOnTheNextStore) {
  Use({"A", "B"});
  editor.BeginAdding();
  EXPECT_TRUE(editor.adding());
  ASSERT_TRUE(editor.Store(Form("New")));
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"A", "B", "New"}));
  EXPECT_EQ(config.settings.stationCount, 3);
  EXPECT_FALSE(editor.adding());
  EXPECT_EQ(editor.shownIndex(), 2);
  NavigationButtons b = NavigationFor(editor.shownIndex(), 3);
  EXPECT_TRUE(b.previous);
  EXPECT_FALSE(b.next);

  ASSERT_TRUE(editor.Store(Form("Renamed")));
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"A", "B", "Renamed"}));
}

TEST_F(StationEditing, AddingClearsTheScratchRecord) {
  Use({"A"});
  ASSERT_TRUE(editor.Store(Form("left over")));
  ASSERT_STREQ(editor.record().name, "left over");
  editor.BeginAdding();
  StationRecord zero{};
  EXPECT_EQ(std::memcmp(&editor.record(), &zero, sizeof zero), 0);
}

TEST_F(StationEditing, DeletingShowsTheStationBeforeOrTheOneNowSecond) {
  struct Case {
    std::vector<std::string> table;
    int deleted;
    std::vector<std::string> left;
    std::string shown;
  } cases[] = {
      {{"A", "B", "C"}, 1, {"A", "C"}, "A"},
      {{"A", "B", "C"}, 0, {"B", "C"}, "C"},
      {{"A", "B", "C"}, 2, {"A", "B"}, "B"},
      {{"A", "B"}, 0, {"B"}, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table.size() * 10 + c.deleted);
    Use(c.table);
    editor.Show(c.deleted);
    ASSERT_TRUE(DeleteAndStep());
    EXPECT_EQ(TableNames(), c.left);
    EXPECT_EQ(config.settings.stationCount, int32_t(c.left.size()));
    EXPECT_EQ((*config.stations.Snapshot())[editor.shownIndex()].name, c.shown);
  }
}

TEST_F(StationEditing, TheOnlyStationIsNeverDeleted) {
  Use({"A"});
  EXPECT_FALSE(editor.DeleteShown());
  EXPECT_EQ(TableNames(), std::vector<std::string>{"A"});
  EXPECT_EQ(config.settings.stationCount, 1);
}

// A call resolves its station index in the table it took when it started:
// deleting or storing meanwhile never moves it onto another station.
TEST_F(StationEditing, ARunningCallKeepsItsStationWhileTheTableChanges) {
  Use({"A", "B", "C"});
  StationSnapshot call = config.stations.Snapshot();
  const int callStation = 1;

  editor.Show(0);
  ASSERT_TRUE(DeleteAndStep());
  editor.Show(0);  // now "B"
  ASSERT_TRUE(editor.Store(Form("B changed")));
  editor.BeginAdding();
  ASSERT_TRUE(editor.Store(Form("D")));

  EXPECT_EQ(TableNames(), (std::vector<std::string>{"B changed", "C", "D"}));
  ASSERT_EQ(call->size(), 3u);
  EXPECT_STREQ((*call)[callStation].name, "B");
  EXPECT_STREQ((*call)[callStation].inboxDir, "C:\\in\\B");
  EXPECT_EQ(Names(*call), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(StationEditing, StoreWithTheShownIndexOutsideTheTableChangesNothing) {
  Use({"A"});
  editor.Show(1);
  EXPECT_FALSE(editor.Store(Form("X")));
  EXPECT_EQ(TableNames(), std::vector<std::string>{"A"});
}

}  // namespace
