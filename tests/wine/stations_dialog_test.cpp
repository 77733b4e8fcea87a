// The stations dialog under Wine, worked through its controls: showing and
// stepping, storing, adding, deleting, the password check, the fields'
// limits, and how its changes reach config.bin only through the settings
// dialog's OK.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config/configuration.h"
#include "app/win32/dialogs.h"
#include "res/resource_ids.h"
#include "tests/support/win32/dialog_fixture.h"
#include "tests/support/win32/dialog_layout.h"
#include "tests/support/win32/ui_driver.h"

using namespace brenko;

namespace {

using namespace dialog_driver;

// Every text that varies is derived from the name, so a test can tell from a single field which
// station is shown. Station("B", 1) gives login "login-B", password "pw-B", inbox "C:\in\B" and a
// window from 1:05 to 18:30. The strcpy calls check no lengths, so names passed here must be short
// enough for the record's fields with their prefixes added.
StationRecord Station(const std::string& name, int startHour) {
  StationRecord r{};
  std::strcpy(r.name, name.c_str());
  std::strcpy(r.login, ("login-" + name).c_str());
  std::strcpy(r.password, ("pw-" + name).c_str());
  std::strcpy(r.phone, "5551234");
  std::strcpy(r.inboxDir, ("C:\\in\\" + name).c_str());
  std::strcpy(r.outboxDir, ("C:\\out\\" + name).c_str());
  r.windowStartHour = startHour;
  r.windowStartMinute = 5;
  r.windowEndHour = 18;
  r.windowEndMinute = 30;
  return r;
}

// Fixture for the tests that open the dialog inside the test process. A test fills the table with
// UseNames, works the controls in a script given to Run, and then compares the table in config
// with what the script should have left there.
class StationsDialog : public DialogTest {
 protected:
  // Reads the table in config, not the dialog's edits, so text typed but not stored does not show
  // up here. Scripts may also call it while the dialog is open, to see whether a button has
  // already changed the table.
  std::vector<std::string> TableNames() const {
    std::vector<std::string> names;
    for (const StationRecord& r : *config.stations.Snapshot()) names.push_back(r.name);
    return names;
  }

  // Each station's position becomes its start hour: {"A", "B", "C"} get hours 0, 1 and 2. The hour
  // field thus identifies the record independently of its name.
  void UseNames(const std::vector<std::string>& names) {
    StationList list;
    for (size_t i = 0; i < names.size(); ++i) list.push_back(Station(names[i], int(i)));
    UseStations(std::move(list));
  }

  // Shows the dialog (owned by the main window) and runs `script` on it.
  void Run(const std::function<void(HWND)>& script) {
    // The first callable opens the dialog and the second finds it by its title and works it. The
    // script has to close the dialog itself, normally through Close. A failed ASSERT in a script
    // returns from that lambda alone, so the checks written after Run are still reached.
    Drive([this] { ShowStationsDialog(ui.mainWindow, config); }, [&] {
      HWND dialog = WaitForDialog("Станции...");
      ASSERT_NE(dialog, nullptr);
      script(dialog);
    });
  }

  // Waits for the window to go after the press, so what follows in the script does not overlap
  // with the dialog's closing. A dialog that stays open is recorded as a failure without ending
  // the script.
  static void Close(HWND dialog, int button) {
    Press(dialog, button);
    EXPECT_TRUE(WaitUntilClosed(dialog));
  }

  // With the station at index i shown out of n, Previous should be enabled when i >= 1 and Next
  // when n - i >= 2. For three stations that is (false, true) at the first, (true, true) in the
  // middle and (true, false) at the last.
  static void ExpectNavigation(HWND d, bool previous, bool next) {
    EXPECT_EQ(Enabled(d, IDC_PREVIOUS), previous);
    EXPECT_EQ(Enabled(d, IDC_NEXT), next);
  }
};

TEST_F(StationsDialog, EveryControlIsWhereTheLayoutPutsIt) {
  using dialog_layout::Row;
  // Each row holds a control's id, its text and four layout numbers. The labels and group frames
  // share the id -1, so an id alone cannot tell them apart.
  const std::vector<Row> rows = {
      {IDOK, "OK", 261, 181, 50, 14},
      {IDCANCEL, "Отмена", 325, 181, 50, 14},
      {-1, "Пути каталогов", 13, 92, 364, 56},
      {-1, "Входящий", 21, 110, 35, 8},
      {-1, "Исходящий", 17, 129, 40, 8},
      {IDC_INBOX_DIR, "", 61, 108, 288, 14},
      {IDC_OUTBOX_DIR, "", 61, 126, 287, 14},
      {IDC_BROWSE_INBOX, "...", 354, 108, 18, 14},
      {IDC_BROWSE_OUTBOX, "...", 354, 126, 18, 14},
      {-1, "Логин", 243, 29, 22, 8},
      {IDC_LOGIN, "", 271, 27, 97, 14},
      {-1, "Идентификация", 221, 13, 156, 75},
      {-1, "Пароль", 239, 47, 26, 8},
      {IDC_PASSWORD, "", 271, 45, 97, 14},
      {-1, "Повторить", 229, 67, 37, 8},
      {IDC_PASSWORD_CONFIRM, "", 271, 64, 97, 14},
      {-1, "Телефон", 33, 50, 31, 8},
      {IDC_PHONE, "", 75, 49, 129, 14},
      {-1, "Имя станции", 19, 31, 45, 8},
      {IDC_STATION_NAME, "", 75, 28, 129, 14},
      {-1, "Период дозвона с", 24, 71, 62, 8},
      {IDC_START_HOUR, "", 92, 68, 18, 14},
      {IDC_START_MINUTE, "", 113, 68, 17, 14},
      {IDC_END_HOUR, "", 150, 68, 18, 14},
      {IDC_END_MINUTE, "", 171, 68, 18, 14},
      {-1, "по", 135, 71, 9, 8},
      {-1, "", 13, 13, 202, 75},
      {-1, "Станции", 7, 7, 375, 165},
      {IDC_PREVIOUS, "<< Предыдущая", 20, 154, 83, 14},
      {IDC_NEXT, "Следующая >>", 111, 154, 87, 14},
      {IDC_DELETE, "Удалить", 207, 154, 50, 14},
      {IDC_ADD, "Добавить", 265, 154, 50, 14},
      {IDC_STORE, "Сохранить", 324, 153, 50, 14},
  };
  UseNames({"A"});
  Run([&](HWND d) {
    // Each mismatch is added as a failure of its own, so one run lists them all instead of
    // stopping at the first.
    for (const std::string& wrong : dialog_layout::Misplaced(d, rows)) ADD_FAILURE() << wrong;
    Close(d, IDCANCEL);
  });
}

TEST_F(StationsDialog, ShowsTheFirstStationAndStepsThroughTheTable) {
  UseNames({"A", "B", "C"});
  Run([&](HWND d) {
    EXPECT_EQ(Text(d, IDC_STATION_NAME), "A");
    EXPECT_EQ(Text(d, IDC_LOGIN), "login-A");
    EXPECT_EQ(Text(d, IDC_PASSWORD), "pw-A");
    EXPECT_EQ(Text(d, IDC_PASSWORD_CONFIRM), "pw-A");
    EXPECT_EQ(Text(d, IDC_PHONE), "5551234");
    EXPECT_EQ(Text(d, IDC_INBOX_DIR), "C:\\in\\A");
    EXPECT_EQ(Text(d, IDC_OUTBOX_DIR), "C:\\out\\A");
    EXPECT_EQ(Text(d, IDC_START_HOUR), "0");
    EXPECT_EQ(Text(d, IDC_START_MINUTE), "5");
    EXPECT_EQ(Text(d, IDC_END_HOUR), "18");
    EXPECT_EQ(Text(d, IDC_END_MINUTE), "30");
    ExpectNavigation(d, false, true);
    EXPECT_FALSE(SaveScreenshot(d, ArtifactsDir(), "stations_dialog").empty());

    ASSERT_TRUE(PressAndSettle(d, IDC_NEXT));
    ASSERT_TRUE(PressAndSettle(d, IDC_NEXT));
    EXPECT_EQ(Text(d, IDC_STATION_NAME), "C");
    // Start hour 2 is the index UseNames gave the third station, which shows that the window
    // fields moved along with the name.
    EXPECT_EQ(Text(d, IDC_START_HOUR), "2");
    ExpectNavigation(d, true, false);

    // Stepping away drops what was typed and not stored.
    Type(d, IDC_STATION_NAME, "typed");
    ASSERT_TRUE(PressAndSettle(d, IDC_PREVIOUS));
    EXPECT_EQ(Text(d, IDC_STATION_NAME), "B");
    ExpectNavigation(d, true, true);
    // Going back to the third station reads it from the table again. Had stepping away stored the
    // form, "typed" would appear here instead of "C".
    ASSERT_TRUE(PressAndSettle(d, IDC_NEXT));
    EXPECT_EQ(Text(d, IDC_STATION_NAME), "C");
    Close(d, IDCANCEL);
  });
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"A", "B", "C"}));
}

// The table must keep at least one station, so Delete on a lone one is expected to do nothing,
// without even putting the question.
TEST_F(StationsDialog, WithOneStationNothingStepsAndDeleteAsksNothing) {
  UseNames({"A"});
  Run([&](HWND d) {
    ExpectNavigation(d, false, false);
    // Handled at once: no question box held the button up.
    EXPECT_TRUE(PressAndSettle(d, IDC_DELETE));
    EXPECT_EQ(WaitForDialog(nullptr, d, 0), nullptr);
    Close(d, IDCANCEL);
  });
  EXPECT_EQ(TableNames(), std::vector<std::string>{"A"});
}

// Stores a form in which every field differs from the record, so a field that was skipped or
// written to the wrong place shows up in the comparison below.
TEST_F(StationsDialog, StoreOverwritesTheShownStationWithTheForm) {
  UseNames({"A", "B"});
  Run([&](HWND d) {
    ASSERT_TRUE(PressAndSettle(d, IDC_NEXT));
    Type(d, IDC_STATION_NAME, "Склад");
    Type(d, IDC_PHONE, "8-800-1");
    Type(d, IDC_LOGIN, "sklad");
    Type(d, IDC_PASSWORD, "новый");
    Type(d, IDC_PASSWORD_CONFIRM, "новый");
    Type(d, IDC_INBOX_DIR, "D:\\in");
    Type(d, IDC_OUTBOX_DIR, "D:\\out");
    Type(d, IDC_START_HOUR, "7");
    // An empty number field is stored as 0, not left at the record's earlier value of 5.
    Type(d, IDC_START_MINUTE, "");
    // The form does not check the hour's range: 99 fits the two-digit limit and is expected back
    // unchanged.
    Type(d, IDC_END_HOUR, "99");
    Type(d, IDC_END_MINUTE, "59");
    ASSERT_TRUE(PressAndSettle(d, IDC_STORE));
    // The store button has already written to the table, so leaving with Cancel does not take the
    // change back.
    Close(d, IDCANCEL);
  });
  // Next was pressed once before storing, so the changed record is at index 1 and the first
  // station must be untouched.
  StationRecord r = (*config.stations.Snapshot())[1];
  EXPECT_STREQ(r.name, "Склад");
  EXPECT_STREQ(r.phone, "8-800-1");
  EXPECT_STREQ(r.login, "sklad");
  EXPECT_STREQ(r.password, "новый");
  EXPECT_STREQ(r.inboxDir, "D:\\in");
  EXPECT_STREQ(r.outboxDir, "D:\\out");
  EXPECT_EQ(r.windowStartHour, 7);
  EXPECT_EQ(r.windowStartMinute, 0);
  EXPECT_EQ(r.windowEndHour, 99);
  EXPECT_EQ(r.windowEndMinute, 59);
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"A", "Склад"}));
}

// Follows the adding state through its whole course: Add clears the form and locks Add and Delete,
// the first store appends and unlocks them, and from then on the form edits the appended station
// like any other.
TEST_F(StationsDialog, AddThenStoreAppendsTheStationAndKeepsItShown) {
  UseNames({"A", "B"});
  Run([&](HWND d) {
    ASSERT_TRUE(PressAndSettle(d, IDC_ADD));
    EXPECT_FALSE(Enabled(d, IDC_ADD));
    EXPECT_FALSE(Enabled(d, IDC_DELETE));
    ExpectNavigation(d, false, true);  // as they were
    EXPECT_EQ(Text(d, IDC_STATION_NAME), "");
    EXPECT_EQ(Text(d, IDC_PASSWORD), "");
    for (int id : {IDC_START_HOUR, IDC_START_MINUTE, IDC_END_HOUR, IDC_END_MINUTE})
      EXPECT_EQ(Text(d, id), "0");

    Type(d, IDC_STATION_NAME, "New");
    ASSERT_TRUE(PressAndSettle(d, IDC_STORE));
    // Checked with the dialog still open, because the store must change both the table and the
    // count in the settings straight away. The new station is at index 2 of 3, so Previous is
    // enabled and Next is not.
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"A", "B", "New"}));
    EXPECT_EQ(config.settings.stationCount, 3);
    EXPECT_EQ(Text(d, IDC_STATION_NAME), "New");
    ExpectNavigation(d, true, false);
    EXPECT_TRUE(Enabled(d, IDC_ADD));
    EXPECT_TRUE(Enabled(d, IDC_DELETE));

    // Stored again: the same new station, not another one.
    Type(d, IDC_STATION_NAME, "Newer");
    ASSERT_TRUE(PressAndSettle(d, IDC_STORE));
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"A", "B", "Newer"}));

    // "Добавить" then OK: appended, and the dialog closes.
    ASSERT_TRUE(PressAndSettle(d, IDC_ADD));
    Type(d, IDC_STATION_NAME, "Last");
    Close(d, IDOK);
  });
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"A", "B", "Newer", "Last"}));
}

// Leaving while adding ends the adding: the next opening's store
// overwrites the shown station instead of appending another.
TEST_F(StationsDialog, CancelWhileAddingAppendsNothingNowOrLater) {
  UseNames({"A", "B"});
  Run([&](HWND d) {
    ASSERT_TRUE(PressAndSettle(d, IDC_ADD));
    Type(d, IDC_STATION_NAME, "dropped");
    Close(d, IDCANCEL);
  });
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"A", "B"}));
  // Opens the dialog a second time on the same configuration. It starts at the first station
  // again, so OK must turn "A" into "A2" and leave the table at two entries.
  Run([&](HWND d) {
    EXPECT_TRUE(Enabled(d, IDC_ADD));
    Type(d, IDC_STATION_NAME, "A2");
    Close(d, IDOK);
  });
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"A2", "B"}));
}

TEST_F(StationsDialog, DeleteAsksAndShowsTheStationBefore) {
  // After a deletion the station before the deleted one is shown, and deleting the first wraps
  // round to the last one left. Removing B from A, B, C shows A; removing A from A, B, C shows C;
  // removing A from A, B shows B, the sole station left.
  struct Case {
    std::vector<std::string> table;
    int steps;  // forward from the first
    std::vector<std::string> left;
    std::string shown;
  } cases[] = {
      {{"A", "B", "C"}, 1, {"A", "C"}, "A"},
      {{"A", "B", "C"}, 0, {"B", "C"}, "C"},
      {{"A", "B"}, 0, {"B"}, "B"},
  };
  for (const Case& c : cases) {
    // Labels a failure with the table size and the steps: the three cases read 31, 30 and 20.
    SCOPED_TRACE(c.table.size() * 10 + c.steps);
    UseNames(c.table);
    Run([&](HWND d) {
      for (int i = 0; i < c.steps; ++i) ASSERT_TRUE(PressAndSettle(d, IDC_NEXT));
      // A plain Press, because the question box holds the button's handling up until it is
      // answered. Waiting here for the press to settle would keep the script from ever reaching
      // the box.
      Press(d, IDC_DELETE);
      HWND box = WaitForDialog("Удаление?", d);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(BoxText(box), "Вы действительно хотите удалить\n текущую станцию?");
      EXPECT_TRUE(BoxHasIcon(box));
      EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
      EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
      Answer(box, IDYES);
      ASSERT_TRUE(WaitUntilClosed(box));
      // The box disappears before the dialog has finished acting on the answer. This extra press
      // serves as a barrier: without it the name could be read while the old station is still
      // shown.
      ASSERT_TRUE(PressAndSettle(d, 0));  // the delete has been handled
      EXPECT_EQ(Text(d, IDC_STATION_NAME), c.shown);
      const int shown = int(std::find(c.left.begin(), c.left.end(), c.shown) - c.left.begin());
      // Works out the expected buttons from the position in the remaining table. C in {B, C} is at
      // 1, so Previous is on and 2 - 1 = 1 leaves Next off; B alone is at 0, so both are off.
      ExpectNavigation(d, shown >= 1, int(c.left.size()) - shown >= 2);
      Close(d, IDCANCEL);
    });
    EXPECT_EQ(TableNames(), c.left);
    EXPECT_EQ(config.settings.stationCount, int32_t(c.left.size()));
  }
}

TEST_F(StationsDialog, DeleteAnsweredNoChangesNothing) {
  UseNames({"A", "B"});
  Run([&](HWND d) {
    Press(d, IDC_DELETE);
    HWND box = WaitForDialog("Удаление?", d);
    ASSERT_NE(box, nullptr);
    Answer(box, IDNO);
    ASSERT_TRUE(WaitUntilClosed(box));
    // Lets the dialog finish handling the refusal first, so a wrongly made deletion would be
    // visible in the checks that follow.
    ASSERT_TRUE(PressAndSettle(d, 0));
    EXPECT_EQ(Text(d, IDC_STATION_NAME), "A");
    Close(d, IDCANCEL);
  });
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"A", "B"}));
}

// A mismatch holds back the password alone: the name and phone typed in the same form are stored,
// and the record keeps "pw-A" rather than either of the typed values.
TEST_F(StationsDialog, DifferentPasswordsShowTheBoxAndStoreEverythingElse) {
  UseNames({"A", "B"});
  Run([&](HWND d) {
    Type(d, IDC_STATION_NAME, "A2");
    Type(d, IDC_PHONE, "02");
    Type(d, IDC_PASSWORD, "one");
    Type(d, IDC_PASSWORD_CONFIRM, "two");
    // OK does not finish until the error box is answered, so the script presses without waiting
    // for it to settle and then looks for the box.
    Press(d, IDOK);
    HWND box = WaitForDialog("error", d);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), "Пароли не совпадают!");
    EXPECT_TRUE(BoxHasIcon(box));
    Answer(box, IDOK);
    // OK closes the dialog all the same.
    EXPECT_TRUE(WaitUntilClosed(d));
  });
  StationRecord r = (*config.stations.Snapshot())[0];
  EXPECT_STREQ(r.name, "A2");
  EXPECT_STREQ(r.phone, "02");
  EXPECT_STREQ(r.password, "pw-A");
}

// The edits without horizontal scrolling take no more than they show
// anyway; the others are typed into up to their limit.
TEST_F(StationsDialog, EveryEditTakesNoMoreThanItsField) {
  UseNames({"A"});
  Run([&](HWND d) {
    struct Limit {
      int id;
      LRESULT characters;
      bool typed;
    } limits[] = {
        {IDC_STATION_NAME, 99, false}, {IDC_LOGIN, 99, false},     {IDC_PASSWORD, 99, false},
        {IDC_PASSWORD_CONFIRM, 99, false}, {IDC_PHONE, 99, false}, {IDC_INBOX_DIR, 254, true},
        {IDC_OUTBOX_DIR, 254, true},   {IDC_START_HOUR, 2, true},  {IDC_START_MINUTE, 2, true},
        {IDC_END_HOUR, 2, true},       {IDC_END_MINUTE, 2, true},
    };
    for (const Limit& l : limits) {
      SCOPED_TRACE(l.id);
      EXPECT_EQ(SendDlgItemMessageA(d, l.id, EM_GETLIMITTEXT, 0, 0), l.characters);
      if (!l.typed) continue;
      // 300 characters exceed the largest limit, 254, so each edit tried here has to cut the text.
      // Digits are used because the hour and minute fields refuse other characters.
      Type(d, l.id, std::string(300, '7'));
      EXPECT_EQ(Text(d, l.id), std::string(size_t(l.characters), '7'));
    }
    // A window field takes digits only.
    Type(d, IDC_END_HOUR, "a1");
    EXPECT_EQ(Text(d, IDC_END_HOUR), "1");
    Close(d, IDCANCEL);
  });
}

// The browser starts at the desktop, whose folder has a path: choosing it
// puts that path into the outbox edit; cancelling leaves the inbox edit.
TEST_F(StationsDialog, FolderBrowserFillsTheEditOrLeavesItWhenCancelled) {
  UseNames({"A"});
  char desktop[MAX_PATH] = {};
  // The expected path is asked from the shell, since it depends on the user and the system the
  // test runs under.
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop)));
  Run([&](HWND d) {
    Press(d, IDC_BROWSE_INBOX);
    // The browser is looked up through its owner, with no title given; the label checked next
    // confirms that it is the folder browser.
    HWND browser = WaitForDialog(nullptr, d);
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(FindWindowExA(browser, nullptr, "Static", "Выберите каталог"), nullptr);
    Answer(browser, IDCANCEL);
    ASSERT_TRUE(WaitUntilClosed(browser));
    ASSERT_TRUE(PressAndSettle(d, 0));
    EXPECT_EQ(Text(d, IDC_INBOX_DIR), "C:\\in\\A");

    Press(d, IDC_BROWSE_OUTBOX);
    browser = WaitForDialog(nullptr, d);
    ASSERT_NE(browser, nullptr);
    HWND tree = FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
    ASSERT_NE(tree, nullptr);
    LPARAM root = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    ASSERT_NE(root, 0);
    // SendMessage returns once the tree has processed the selection, so the root is already chosen
    // when OK is pressed. Posting it would let OK overtake the selection.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, root);
    Answer(browser, IDOK);
    ASSERT_TRUE(WaitUntilClosed(browser));
    ASSERT_TRUE(PressAndSettle(d, 0));
    EXPECT_EQ(Text(d, IDC_OUTBOX_DIR), desktop);
    EXPECT_EQ(Text(d, IDC_INBOX_DIR), "C:\\in\\A");
    // OK also stores the form, which is how the chosen path gets from the edit into the record
    // checked after the run.
    Close(d, IDOK);
  });
  EXPECT_STREQ((*config.stations.Snapshot())[0].outboxDir, desktop);
}

// Opened from the settings dialog: its edits live in memory at once, and
// reach config.bin only with a later OK there.
TEST_F(StationsDialog, EditsReachTheFileOnlyWithTheSettingsOk) {
  UseNames({"A", "B"});
  std::strcpy(config.encryptionKey, StoredKey("k1").c_str());
  // Saves the two stations first, so that there is a file whose bytes can be compared after each
  // round.
  ASSERT_TRUE(SaveConfiguration(config, program.ConfigErrors()));
  const std::string before = ConfigBytes();

  // One round through both dialogs: add a station, accept it in the stations dialog, then leave
  // the settings dialog by the given button. That button is the one thing deciding whether the
  // file is written.
  auto editStations = [](HWND settings, const char* name, int closeSettings) {
    Press(settings, IDC_STATIONS);
    HWND d = WaitForDialog("Станции...", settings);
    ASSERT_NE(d, nullptr);
    // The settings dialog is disabled while the stations dialog is open, so it cannot be closed
    // underneath it.
    EXPECT_FALSE(IsWindowEnabled(settings));
    ASSERT_TRUE(PressAndSettle(d, IDC_ADD));
    Type(d, IDC_STATION_NAME, name);
    Press(d, IDOK);
    ASSERT_TRUE(WaitUntilClosed(d));
    Press(settings, closeSettings);
    EXPECT_TRUE(WaitUntilClosed(settings));
  };
  Drive([this] { ShowSettingsDialog(config, program.ConfigErrors()); }, [&] {
    HWND settings = WaitForDialog("Настройки");
    ASSERT_NE(settings, nullptr);
    editStations(settings, "C", IDCANCEL);
  });
  // Cancelling the settings does not undo the stations dialog's OK: C is in memory while the file
  // still has its old bytes.
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ConfigBytes(), before);

  Drive([this] { ShowSettingsDialog(config, program.ConfigErrors()); }, [&] {
    HWND settings = WaitForDialog("Настройки");
    ASSERT_NE(settings, nullptr);
    editStations(settings, "D", IDOK);
  });
  // C from the cancelled round is still in the table, so this OK writes it together with D.
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(ConfigBytes(), ExpectedFile(StoredKey("k1")));
  // Copies the records before loading, because loading fills the same configuration anew and the
  // comparison needs the table as it was. Four records of 928 bytes, 3712 in all, must come back
  // from the file identical.
  StationList inMemory = *config.stations.Snapshot();
  ASSERT_EQ(LoadConfiguration(config, program.ConfigErrors()), LoadResult::Loaded);
  ASSERT_EQ(config.stations.Count(), 4);
  EXPECT_EQ(Bytes(config.stations.Snapshot()->data(), 4 * 928), Bytes(inMemory.data(), 4 * 928));
}

}  // namespace

// The dialog in a running terminal.exe, reached from the tray menu's and
// the button's settings dialog, worked from this process.
namespace {

constexpr int kTraySettingsItem = 3;  // without an inbox alert

// TEST_F names a suite after its fixture class, so this empty class gives the test a suite of its
// own, without the helpers for the in-process dialog.
class StationsInTheProgram : public DialogTest {};

// Deletes a station, cancels both dialogs and checks that the file is unchanged, then opens them
// again through the main window's button and accepts the settings. The second visit shows that the
// running program kept the shortened table between the two.
TEST_F(StationsInTheProgram, ADeletionLivesInMemoryUntilTheSettingsOk) {
  // The driver enters a virtual desktop, which a thread that has owned
  // windows cannot do.
  std::thread runner([&] {
    ui_driver::UseBuild(TERMINAL_EXE_PATH, SOURCE_DIR);
    ASSERT_TRUE(ui_driver::EnterDesktop("brenko-stations", 800, 600));
    ui_driver::Terminal terminal("stations");
    ASSERT_TRUE(ui_driver::WriteConfig(terminal.dir(), SettingsBlock{},
                                       {ui_driver::Station("Центр", "C:\\in1", "C:\\out1"),
                                        ui_driver::Station("Филиал", "C:\\in2", "C:\\out2")}));
    // Read before the program starts, so the later comparison also covers start-up: neither that
    // nor the cancelled dialogs may rewrite the file.
    const std::string before = wine_test::ReadWholeFile(terminal.dir() + "\\config.bin");
    ASSERT_TRUE(terminal.Start());
    ASSERT_NE(terminal.WaitUntilStarted(), nullptr);

    HWND menu = ui_driver::OpenTrayMenu(terminal.mainWindow());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ui_driver::PickMenuItem(menu, kTraySettingsItem));
    // The dialogs belong to another process, so they are found by its process id and their titles.
    HWND settings = ui_driver::WaitForVisibleDialog(terminal.pid(), "Настройки");
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(ui_driver::Screenshot("settings_dialog_in_program", {terminal.mainWindow(), settings}));
    Press(settings, IDC_STATIONS);
    HWND d = ui_driver::WaitForVisibleDialog(terminal.pid(), "Станции...");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetWindow(d, GW_OWNER), settings);
    EXPECT_EQ(Text(d, IDC_STATION_NAME), "Центр");
    EXPECT_TRUE(ui_driver::Screenshot("stations_dialog_in_program", {terminal.mainWindow(), settings, d}));
    Press(d, IDC_DELETE);
    HWND box = ui_driver::WaitForVisibleDialog(terminal.pid(), "Удаление?");
    ASSERT_NE(box, nullptr);
    ui_driver::CloseDialog(box, IDYES);
    ASSERT_TRUE(ui_driver::WaitUntilGone(box));
    ASSERT_TRUE(PressAndSettle(d, 0));
    EXPECT_EQ(Text(d, IDC_STATION_NAME), "Филиал");
    // Cancel here does not bring the deleted station back, as the deletion took effect when the
    // question was answered.
    Press(d, IDCANCEL);
    ASSERT_TRUE(ui_driver::WaitUntilGone(d));
    Press(settings, IDCANCEL);
    ASSERT_TRUE(ui_driver::WaitUntilGone(settings));
    EXPECT_EQ(wine_test::ReadWholeFile(terminal.dir() + "\\config.bin"), before);

    // The program still has the table as the dialog left it; OK saves it.
    HWND button = ui_driver::FindChild(terminal.mainWindow(), "Button", "Настройки");
    ASSERT_NE(button, nullptr);
    ui_driver::Click(button);
    settings = ui_driver::WaitForVisibleDialog(terminal.pid(), "Настройки");
    ASSERT_NE(settings, nullptr);
    Press(settings, IDC_STATIONS);
    d = ui_driver::WaitForVisibleDialog(terminal.pid(), "Станции...");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Text(d, IDC_STATION_NAME), "Филиал");
    // With one station left there is nothing to step to in either direction.
    EXPECT_FALSE(Enabled(d, IDC_PREVIOUS));
    EXPECT_FALSE(Enabled(d, IDC_NEXT));
    Press(d, IDCANCEL);
    ASSERT_TRUE(ui_driver::WaitUntilGone(d));
    Press(settings, IDOK);
    ASSERT_TRUE(ui_driver::WaitUntilGone(settings));

    // The expected file is the 100-byte settings block, at its defaults apart from the count,
    // followed by one 928-byte record: 1028 bytes. The count must have gone from 2 to 1 along with
    // the removed record.
    SettingsBlock expected{};
    expected.stationCount = 1;
    StationRecord left = ui_driver::Station("Филиал", "C:\\in2", "C:\\out2");
    EXPECT_EQ(wine_test::ReadWholeFile(terminal.dir() + "\\config.bin"),
              Bytes(&expected, 100) + Bytes(&left, 928));
  });
  // The lambda captures by reference and reports failures into this test, so the thread has to end
  // before the test does. Destroying a thread that is still joinable would also terminate the test
  // program.
  runner.join();
}

}  // namespace
