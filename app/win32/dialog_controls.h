// Small helpers for the dialogs' controls, addressed by id.
#pragma once
#include <windows.h>

#include <string>

namespace brenko {

// The control's text (at most `limit` characters are read).
std::string ControlText(HWND dialog, int id, int limit = 1024);
void SetControlText(HWND dialog, int id, const std::string& text);
// Limits how many characters the user can type into an edit.
void LimitEdit(HWND dialog, int id, int characters);
bool IsTicked(HWND dialog, int id);
void Tick(HWND dialog, int id, bool ticked);
void EnableControl(HWND dialog, int id, bool enabled);
// The module that holds the dialog resources.
HINSTANCE DialogResources();

}  // namespace brenko
