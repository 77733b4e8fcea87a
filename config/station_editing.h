// What the stations dialog does to the live station table, apart from the
// window: stepping through it, storing the form, adding and deleting. All of
// it runs on the main thread; the table is only replaced or overwritten
// through StationTable, so a worker's snapshot never changes under it.
#pragma once
#include <string>

#include "config/records.h"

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

// Reads `form` into app.editRecord and stores it: over the shown station
// (app.editIndex), or, while app.addingStation is set, as a new last station
// that becomes the shown one and ends the adding. When the two passwords
// differ the station keeps its previous password (a new one gets none).
// False when there was nothing to store over (editIndex out of the table).
bool StoreStationForm(const StationForm& form);
// Starts a new station: adding mode with a cleared app.editRecord.
void BeginAddingStation();
// Deletes the shown station; false (nothing changes) when it is the only one.
bool DeleteShownStation();
