// What the stations dialog does to the live station table, apart from the
// window: stepping through it, storing the form, adding and deleting. All of
// it runs on the main thread; the table is only replaced or overwritten
// through StationTable, so a worker's snapshot never changes under it.
#pragma once
#include <string>

#include "config/records.h"

namespace brenko {

// The form's texts as typed.
struct StationForm {
  std::string name, login, password, passwordAgain, phone, inboxDir, outboxDir;
  std::string startHour, startMinute, endHour, endMinute;
};

struct NavigationButtons {
  bool previous;
  bool next;
};

enum NavigateDirection { kShowSame = 0, kShowPrevious = 1, kShowNext = 2 };

// The index shown after stepping from `index` in a table of `count`: one
// back from the first (after it was deleted) gives 1 when at least two
// stations are left, else 0. Never outside the table.
int NavigatedIndex(int index, int direction, int count);
NavigationButtons NavigationFor(int index, int count);

// The form of a record (passwords in both fields, numbers in decimal).
StationForm FormOf(const StationRecord& record);

struct Configuration;

// The stations dialog's editing state over one configuration's live table:
// which station is shown, and the record being added or stored.
class StationEditor {
 public:
  explicit StationEditor(Configuration& config) : config_(config) {}

  int shownIndex() const { return shown_; }
  bool adding() const { return adding_; }
  // The record the form was last read into (a new station's while adding).
  const StationRecord& record() const { return record_; }

  // Shows the first station again and ends any adding.
  void Restart();
  // Steps from the shown station; false when the table is empty.
  bool Navigate(int direction, StationRecord& shown);
  NavigationButtons Buttons() const;

  // Reads `form` into record() and stores it: over the shown station, or,
  // while adding, as a new last station that becomes the shown one and
  // ends the adding. When the two passwords differ the station keeps its
  // previous password (a new one gets none). False when there was nothing
  // to store over (the shown index out of the table).
  bool Store(const StationForm& form);
  // Starts a new station: adding mode with a cleared record().
  void BeginAdding();
  // Ends the adding without storing.
  void EndAdding() { adding_ = false; }
  // Deletes the shown station; false (nothing changes) when it is the only one.
  bool DeleteShown();
  bool CanDelete() const;
  // Starts showing `index` (tests; the dialog steps with Navigate).
  void Show(int index) { shown_ = index; }

 private:
  Configuration& config_;
  int shown_ = 0;
  bool adding_ = false;
  StationRecord record_{};
};

}  // namespace brenko
