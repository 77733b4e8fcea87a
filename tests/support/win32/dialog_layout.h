// Where a dialog's controls must lie: rows of the dialog's layout in dialog
// units, checked against the windows on screen.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace dialog_layout {

enum Kind { kControl, kIcon, kDropDown };

struct Row {
  int id;            // -1: found by its text (or, for an icon, its place)
  const char* text;  // the label or caption; "" for edits and icons
  int left, top, width, height;
  Kind kind = kControl;
};

// One message per row that is missing or misplaced; empty when all fit.
// An icon is matched by its top-left corner (it takes its picture's
// size); a drop-down list by everything but its height (the list's).
std::vector<std::string> Misplaced(HWND dialog, const std::vector<Row>& rows);

}  // namespace dialog_layout
