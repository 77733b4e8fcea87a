// The settings dialog (resource 107): the settings block's fields, the key,
// the port's own configuration dialog and the way to the stations dialog.
// OK is the one place that writes the registry and config.bin.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "app/win32/ui_state.h"
#include "app/win32/dialogs.h"
#include "config/settings_form.h"
#include "app/win32/dialog_controls.h"
#include "app/win32/guarded_dialog_proc.h"
#include "app/win32/wide_text.h"
#include "res/resource_ids.h"

namespace brenko {

static_assert(sizeof(COMMCONFIG) == kCommConfigSize, "the settings block stores 52 bytes");

namespace {

const char* const kListedPorts[] = {"COM1", "COM2", "COM3", "COM4"};

// What one opening of the dialog works on, held by the dialog window.
struct SettingsDialog {
  Configuration& config;
  const ConfigErrorSink& errors;
};

// The message boxes are owned by the dialog, so that it cannot be pressed
// again (and saved twice) while one is up.
void ShowError(HWND dialog, const char* text, const char* caption) {
  MessageBoxW(dialog, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONERROR);
}

void LimitFields(HWND dialog) {
  SendDlgItemMessageA(dialog, IDC_PORT_NAME, CB_LIMITTEXT, kPortNameLimit, 0);
  LimitEdit(dialog, IDC_KEY, kKeyLimit);
  LimitEdit(dialog, IDC_KEY_CONFIRM, kKeyLimit);
  for (int id : {IDC_CHECK_INTERVAL, IDC_ANSWER_RINGS, IDC_DIAL_ATTEMPTS, IDC_RETRY_PAUSE})
    LimitEdit(dialog, id, kNumberLimit);
}

bool FillSettingsDialog(HWND dialog, const Configuration& config) {
  LimitFields(dialog);
  SettingsForm f = CurrentSettingsForm(config);
  for (const char* port : kListedPorts)
    SendDlgItemMessageA(dialog, IDC_PORT_NAME, CB_ADDSTRING, 0, LPARAM(port));
  SetControlText(dialog, IDC_PORT_NAME, f.portName);
  SetControlText(dialog, IDC_CHECK_INTERVAL, f.checkInterval);
  SetControlText(dialog, IDC_ANSWER_RINGS, f.answerRings);
  SetControlText(dialog, IDC_DIAL_ATTEMPTS, f.dialAttempts);
  SetControlText(dialog, IDC_RETRY_PAUSE, f.retryPause);
  SetControlText(dialog, IDC_KEY, f.key);
  SetControlText(dialog, IDC_KEY_CONFIRM, f.keyAgain);
  f.key.assign(f.key.size(), 0);
  f.keyAgain.assign(f.keyAgain.size(), 0);
  CheckRadioButton(dialog, IDC_TONE_DIAL, IDC_PULSE_DIAL, f.toneDial ? IDC_TONE_DIAL : IDC_PULSE_DIAL);
  Tick(dialog, IDC_HIDE_TO_TRAY, f.hideToTray);
  Tick(dialog, IDC_AUTOSTART, f.autoStart);
  Tick(dialog, IDC_KEEP_LOG, f.keepLog);
  Tick(dialog, IDC_ALWAYS_ON_TOP, f.alwaysOnTop);
  return true;
}

SettingsForm ReadSettingsForm(HWND dialog) {
  SettingsForm f;
  // Read past the limits, so that an over-long name is seen and refused.
  f.portName = ControlText(dialog, IDC_PORT_NAME, 254);
  f.answerRings = ControlText(dialog, IDC_ANSWER_RINGS);
  f.checkInterval = ControlText(dialog, IDC_CHECK_INTERVAL);
  f.dialAttempts = ControlText(dialog, IDC_DIAL_ATTEMPTS);
  f.retryPause = ControlText(dialog, IDC_RETRY_PAUSE);
  f.toneDial = IsTicked(dialog, IDC_TONE_DIAL);
  f.hideToTray = IsTicked(dialog, IDC_HIDE_TO_TRAY);
  f.autoStart = IsTicked(dialog, IDC_AUTOSTART);
  f.keepLog = IsTicked(dialog, IDC_KEEP_LOG);
  f.alwaysOnTop = IsTicked(dialog, IDC_ALWAYS_ON_TOP);
  f.key = ControlText(dialog, IDC_KEY, kKeyLimit);
  f.keyAgain = ControlText(dialog, IDC_KEY_CONFIRM, kKeyLimit);
  return f;
}

bool SaveSettings(HWND dialog, SettingsDialog& d) {
  SettingsForm f = ReadSettingsForm(dialog);
  SettingsSave result = SaveSettingsForm(d.config, f, d.errors);
  f.key.assign(f.key.size(), 0);
  f.keyAgain.assign(f.keyAgain.size(), 0);
  switch (result) {
    case SettingsSave::Saved:
      return true;
    case SettingsSave::PortNameTooLong:
      ShowError(dialog, "Имя порта не длиннее 7 символов!", "error");
      return false;
    case SettingsSave::KeysDiffer:
      ShowError(dialog, "Ключи не совпадают!", "error");
      return false;
    case SettingsSave::FileFailed:
      ShowError(dialog, "Ошибка работы с файлом настроек", "Error");
      return false;
  }
  return false;
}

// The port's present configuration, for a port never configured here: the
// system's default for the device, else what the open device reports.
bool CurrentPortConfig(const char* port, COMMCONFIG& config) {
  DWORD size = sizeof config;
  if (GetDefaultCommConfigA(port, &config, &size)) return true;
  char device[32];
  wsprintfA(device, "\\\\.\\%s", port);
  HANDLE handle = CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  size = sizeof config;
  bool got = GetCommConfig(handle, &config, &size);
  CloseHandle(handle);
  return got;
}

// Works on the saved port name, not the text now in the combo box; the
// record returned is kept at once (Cancel does not undo it).
void ConfigurePort(HWND dialog, SettingsBlock& settings) {
  char port[sizeof settings.portName + 1] = {};
  std::memcpy(port, settings.portName, sizeof settings.portName);
  if (!port[0]) return;

  COMMCONFIG config{};
  uint32_t baud = 0;
  std::memcpy(&baud, settings.commConfig + kCommConfigBaudRate, sizeof baud);
  if (baud != 0) {
    std::memcpy(&config, settings.commConfig, sizeof config);
  } else if (!CurrentPortConfig(port, config)) {
    config = COMMCONFIG{};
    config.dcb.DCBlength = sizeof(DCB);
  }
  config.dwSize = kCommConfigSize;
  if (CommConfigDialogA(port, dialog, &config))
    std::memcpy(settings.commConfig, &config, kCommConfigSize);
}

INT_PTR HandleSettingsMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    FillSettingsDialog(dialog, reinterpret_cast<SettingsDialog*>(lParam)->config);
    return 0;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  auto* d = reinterpret_cast<SettingsDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (!d) return 0;
  switch (LOWORD(wParam)) {
    case IDOK:
      if (SaveSettings(dialog, *d)) EndDialog(dialog, IDOK);
      return 1;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return 1;
    case IDC_PORT_SETUP:
      ConfigurePort(dialog, d->config.settings);
      return 1;
    case IDC_STATIONS:
      ShowStationsDialog(dialog, d->config);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

void ShowSettingsDialog(Configuration& config, const ConfigErrorSink& errors) {
  SettingsDialog d{config, errors};
  DialogBoxParamW(DialogResources(), MAKEINTRESOURCEW(IDD_SETTINGS), ui.mainWindow,
                  GuardedDialogProc<HandleSettingsMessage>, reinterpret_cast<LPARAM>(&d));
}

}  // namespace brenko
