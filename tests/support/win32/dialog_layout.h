// Where a dialog's controls must lie: rows of the dialog's layout in dialog
// units, checked against the windows on screen; and whether their texts
// fit them.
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

// One message per text label (a static control with text) of `dialog`
// whose text, measured in the label's font as the label draws it, takes
// more room than the label has; empty when every text shows whole.
// `labels` receives how many labels were measured.
std::vector<std::string> ClippedTexts(HWND dialog, int* labels);

}  // namespace dialog_layout
