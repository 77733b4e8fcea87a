// MainWindowProc: the dispatcher of everything that happens on the main
// window. No exception leaves it into the window system.
#include "app/program.h"
#include "app/win32/about.h"
#include "app/win32/main_window.h"
#include "app/win32/paint.h"
#include "app/win32/status_panel.h"
#include "app/win32/transfer_display.h"
#include "app/win32/tray.h"
#include "app/win32/ui_state.h"
#include "app/win32/dialogs.h"
#include "app/win32/inbox_alert.h"
#include "app/win32/send_file.h"

namespace brenko {

namespace {

void OpenSettings() {
  if (ui.program) ShowSettingsDialog(ui.program->config, ui.program->ConfigErrors());
}

void OnButton(HWND button) {
  if (!button) return;
  if (button == ui.aboutButton) {
    ShowAbout();
  } else if (button == ui.hideButton) {
    ShowWindow(ui.mainWindow, SW_HIDE);
  } else if (button == ui.settingsButton) {
    OpenSettings();
  }
}

void ShowFromTray() {
  // The shape must be cut before the window is seen.
  if (ui.skinPending) SendMessageA(ui.mainWindow, WM_PAINT, 0, 0);
  ShowWindow(ui.mainWindow, SW_SHOWNORMAL);
}

// False for ids that are not ours: they get default processing.
bool OnCommand(HWND window, WORD id, LPARAM lParam) {
  switch (id) {
    case 0:
      OnButton(reinterpret_cast<HWND>(lParam));
      return true;
    case kCmdShowWindow:
      ShowFromTray();
      return true;
    case kCmdExit:
      // The station table stays: worker threads may still read it until
      // the process ends.
      DestroyWindow(ui.mainWindow);
      return true;
    case kCmdAbout:
      ShowAbout();
      return true;
    case kCmdSettings:
      OpenSettings();
      return true;
    case kCmdOpenInbox:
      if (ui.program) OpenInbox(ui.program->config, ui.program->scheduler.inboxStation());
      return true;
    case kCmdSendFile:
      if (ui.program) SendFileCommand(window, ui.program->config);
      return true;
    default:
      return false;
  }
}

void OnTimer(UINT_PTR id) {
  if (id == kCheckTimer && ui.program) ui.program->scheduler.OnCheckTimer();
  else if (id == kBlinkTimer) BlinkStep();
}

LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Registered at run time, so not a case label. Explorer restarted: the
  // icon went with the old taskbar, and a hidden window could never be
  // brought back without it.
  if (UINT created = TaskbarCreatedMessage(); created && message == created) {
    RestoreTrayIcon();
    return 0;
  }
  switch (message) {
    case kTrayCallbackMessage:
      // Only the right button's release over the icon opens the menu.
      if (LOWORD(lParam) == WM_RBUTTONUP)
        ShowTrayMenu(window, ui.program && ui.program->scheduler.inboxAlert());
      return 0;
    case WM_LBUTTONDOWN:
      // The system's own move mode, not the caption-drag form.
      SendMessageA(window, WM_SYSCOMMAND, SC_MOVE, 0);
      return 0;
    case WM_RBUTTONDOWN:
      SendMessageA(window, kTrayCallbackMessage, 0, WM_RBUTTONUP);
      return 0;
    case kCallerConnectedMessage:
      return 0;
    case kPanelChangedMessage:
      RefreshStatusPanel();
      return 0;
    case kTransferChangedMessage:
      RefreshTransfer();
      return 0;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_DISPLAYCHANGE:
      return 0;
    case WM_PAINT:
      PaintMainWindow(window);
      return 0;
    case WM_COMMAND:
      if (OnCommand(window, LOWORD(wParam), lParam)) return 0;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_DESTROY:
      // Timer 2 dies with the window.
      KillTimer(window, kCheckTimer);
      DeleteTrayIcon();
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return HandleMessage(window, message, wParam, lParam);
  } catch (...) {
    return 0;
  }
}

}  // namespace brenko
