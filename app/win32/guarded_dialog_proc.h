// The dialog procedure the system calls, around a handler of our own.
#pragma once
#include <windows.h>

namespace brenko {

using DialogHandler = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// An exception must not unwind through the system's dialog code (it has no
// C++ frames to unwind, and the process would end): whatever escapes
// `Handle` is dropped and the message counts as not handled.
template <DialogHandler Handle>
INT_PTR CALLBACK GuardedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return Handle(dialog, message, wParam, lParam);
  } catch (...) {
    return FALSE;
  }
}

}  // namespace brenko
