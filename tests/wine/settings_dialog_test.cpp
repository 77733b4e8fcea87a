// The settings dialog under Wine, worked through its controls: what it
// shows, and what OK, a failed OK and "Отмена" leave in memory, in the
// registry and in config.bin (checked byte for byte and read back).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config/configuration.h"
#include "app/win32/dialogs.h"
#include "res/resource_ids.h"
#include "tests/support/sample_configuration.h"
#include "tests/support/win32/dialog_fixture.h"
#include "tests/support/win32/dialog_layout.h"
#include "tests/support/win32/ui_driver.h"

using namespace brenko;

namespace {

using namespace dialog_driver;

// Each test works on the fixture's config in this process: Preload saves a known state, Run shows
// the dialog over it, and the test then compares memory, registry and file with what Preload kept.
class SettingsDialog : public DialogTest {
 protected:
  // A configuration saved earlier: two stations, key "Ключ".
  void Preload() {
    FillSampleSettings(config.settings);
    UseStations(SampleStations());
    // The configuration holds the key in its stored form, not as typed, so the typed text goes
    // through StoredKey first.
    std::strcpy(config.encryptionKey, StoredKey("Ключ").c_str());
    ASSERT_TRUE(SaveConfiguration(config, program.ConfigErrors()));
    // Kept as the baseline for tests that expect nothing to be written. The assertion below makes
    // sure this baseline is itself right before a test relies on it.
    savedFile = ConfigBytes();
    savedKey = RegistryKey();
    ASSERT_EQ(savedFile, ExpectedFile(StoredKey("Ключ")));
  }

  // Shows the dialog and runs `script` on it.
  void Run(const std::function<void(HWND)>& script) {
    Drive([this] { ShowSettingsDialog(config, program.ConfigErrors()); }, [&] {
      HWND dialog = WaitForDialog("Настройки");
      // This returns from the lambda only, so without a dialog the script is skipped and the test
      // body still goes on to its later checks.
      ASSERT_NE(dialog, nullptr);
      script(dialog);
    });
  }

  // Presses OK and expects the dialog to close.
  static void Confirm(HWND dialog) {
    // Only for an OK that should succeed; where a message box is expected, the tests press OK
    // themselves and deal with the box first.
    Press(dialog, IDOK);
    EXPECT_TRUE(WaitUntilClosed(dialog));
  }

  // What the portable reader makes of config.bin and the registry must be
  // what is in memory now.
  void ExpectReadBackAsInMemory() {
    // Real copies, taken before LoadConfiguration overwrites the same config object; references
    // would end up comparing the loaded data with itself.
    SettingsBlock settings = config.settings;
    StationList stations = *config.stations.Snapshot();
    std::string key = config.encryptionKey;
    EXPECT_EQ(LoadConfiguration(config, program.ConfigErrors()), LoadResult::Loaded);
    // Compared as raw bytes, 100 for the settings and 928 for each station, so a difference in a
    // field no test names still shows up.
    EXPECT_EQ(Bytes(&config.settings, 100), Bytes(&settings, 100));
    EXPECT_EQ(Bytes(config.stations.Snapshot()->data(), stations.size() * 928),
              Bytes(stations.data(), stations.size() * 928));
    EXPECT_EQ(std::string(config.encryptionKey), key);
  }

  std::string savedFile, savedKey;
};

TEST_F(SettingsDialog, ShowsTheSettingsAndOkWithoutChangesRewritesTheSameContent) {
  Preload();
  // The file is written anew: a stale byte at its end must go.
  ASSERT_TRUE(wine_test::WriteWholeFile(dir + "\\config.bin", savedFile + "x"));
  Run([&](HWND d) {
    EXPECT_EQ(Text(d, IDC_PORT_NAME), "COM2");
    HWND combo = GetDlgItem(d, IDC_PORT_NAME);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 4);
    // The list holds COM1 to COM4 in order, item 0 being COM1. The stored name is COM2, so the
    // text checked above is not simply the first item.
    for (int i = 0; i < 4; ++i) {
      char item[16] = {};
      SendMessageA(combo, CB_GETLBTEXT, i, LPARAM(item));
      EXPECT_EQ(std::string(item), "COM" + std::to_string(i + 1));
    }
    EXPECT_EQ(Text(d, IDC_CHECK_INTERVAL), "60");
    EXPECT_EQ(Text(d, IDC_ANSWER_RINGS), "2");
    EXPECT_EQ(Text(d, IDC_DIAL_ATTEMPTS), "3");
    EXPECT_EQ(Text(d, IDC_RETRY_PAUSE), "120");
    EXPECT_EQ(Text(d, IDC_KEY), "Ключ");
    EXPECT_EQ(Text(d, IDC_KEY_CONFIRM), "Ключ");
    EXPECT_TRUE(Checked(d, IDC_TONE_DIAL));
    EXPECT_FALSE(Checked(d, IDC_PULSE_DIAL));
    EXPECT_TRUE(Checked(d, IDC_KEEP_LOG));
    EXPECT_FALSE(Checked(d, IDC_AUTOSTART));
    EXPECT_FALSE(Checked(d, IDC_HIDE_TO_TRAY));
    EXPECT_FALSE(Checked(d, IDC_ALWAYS_ON_TOP));
    EXPECT_FALSE(SaveScreenshot(d, ArtifactsDir(), "settings_dialog").empty());
    Confirm(d);
  });
  // savedFile was taken before the extra byte was appended, so equality also proves that the old
  // tail is gone.
  EXPECT_EQ(ConfigBytes(), savedFile);
  EXPECT_EQ(RegistryKey(), savedKey);
  EXPECT_EQ(AutostartValue(), "<missing>");
  EXPECT_STREQ(config.encryptionKey, StoredKey("Ключ").c_str());
}

TEST_F(SettingsDialog, EveryControlIsWhereTheLayoutPutsIt) {
  using dialog_layout::Row;
  // Labels, group boxes and pictures share the id -1, so the id alone cannot tell those rows
  // apart.
  const std::vector<Row> rows = {
      {IDC_PORT_NAME, "", 227, 31, 50, 70, dialog_layout::kDropDown},
      {-1, "Идентификация", 6, 8, 167, 69},
      {-1, "Модем", 183, 7, 191, 172},
      {IDC_PORT_SETUP, "Настроить", 227, 48, 49, 14},
      {IDC_TONE_DIAL, "Тональный", 303, 32, 54, 10},
      {IDC_PULSE_DIAL, "Импульсный", 303, 46, 57, 10},
      {-1, "Набор", 295, 21, 72, 46},
      {-1, "Дозвон", 191, 104, 176, 69},
      {IDC_AUTOSTART, "Автозапуск", 15, 102, 55, 10},
      {IDC_KEEP_LOG, "Вести Log-файл", 15, 125, 69, 10},
      {IDOK, "OK", 251, 190, 50, 14},
      {IDCANCEL, "Отмена", 311, 190, 50, 14},
      {IDC_KEY_CONFIRM, "", 60, 50, 103, 14},
      {IDC_KEY, "", 60, 31, 104, 14},
      {-1, "Ключ шифрования", 12, 21, 156, 48},
      {IDC_CHECK_INTERVAL, "", 231, 116, 40, 14},
      {IDC_ANSWER_RINGS, "", 225, 78, 57, 14},
      {-1, "Ответить на звонок", 293, 80, 68, 8},
      {-1, "Проверка каталогов (сек).", 274, 118, 91, 8},
      {IDC_HIDE_TO_TRAY, "Прятать в трей", 15, 114, 67, 10},
      {IDC_DIAL_ATTEMPTS, "", 231, 152, 40, 14},
      {-1, "Количество попыток", 275, 156, 71, 8},
      {-1, "Интервал между попытками дозвона (сек.)", 274, 133, 90, 18},
      {IDC_RETRY_PAUSE, "", 231, 134, 40, 14},
      {-1, "", 200, 124, 20, 20, dialog_layout::kIcon},
      {-1, "", 24, 34, 20, 20, dialog_layout::kIcon},
      {-1, "", 188, 34, 20, 20, dialog_layout::kIcon},
      {IDC_ALWAYS_ON_TOP, "Окно поверх остальных", 15, 91, 97, 10},
      {IDC_STATIONS, "Станции...", 69, 156, 90, 17},
      {-1, "Станции", 6, 145, 168, 34},
      {-1, "Порт", 214, 20, 75, 46},
      {-1, "Прием", 214, 69, 153, 30},
      {-1, "Сервис", 6, 79, 167, 63},
      {-1, "", 23, 155, 20, 20, dialog_layout::kIcon},
      {-1, "", 124, 102, 20, 20, dialog_layout::kIcon},
  };
  Run([&](HWND d) {
    // Each mismatch becomes a failure of its own, so one run lists all the misplaced controls
    // instead of stopping at the first.
    for (const std::string& wrong : dialog_layout::Misplaced(d, rows)) ADD_FAILURE() << wrong;
    Press(d, IDCANCEL);
    EXPECT_TRUE(WaitUntilClosed(d));
  });
}

TEST_F(SettingsDialog, EveryChangedSettingReachesMemoryRegistryAndFile) {
  Preload();
  Run([&](HWND d) {
    Type(d, IDC_PORT_NAME, "COM5");
    // Not a number as a whole: the expected result below is 0, not the leading 5. The field
    // accepts the letter because it is not a digits-only edit.
    Type(d, IDC_RETRY_PAUSE, "5x");
    Type(d, IDC_CHECK_INTERVAL, "30");
    Type(d, IDC_ANSWER_RINGS, "4");
    Type(d, IDC_DIAL_ATTEMPTS, "7");
    // The two dial buttons exclude each other, so this click also clears the tone button, and
    // toneDial is expected to be 0.
    ClickBox(d, IDC_PULSE_DIAL);
    ClickBox(d, IDC_AUTOSTART);
    ClickBox(d, IDC_HIDE_TO_TRAY);
    ClickBox(d, IDC_ALWAYS_ON_TOP);
    // The sample settings have the log on, so this click switches it off, while the three boxes
    // clicked before it go on.
    ClickBox(d, IDC_KEEP_LOG);
    Type(d, IDC_KEY, "новый ключ");
    Type(d, IDC_KEY_CONFIRM, "новый ключ");
    Confirm(d);
  });
  const SettingsBlock& s = config.settings;
  // The whole 8-byte field is compared, including the zeros after the name. The explicit length is
  // needed because a string built from the literal alone would end at its first zero.
  EXPECT_EQ(Bytes(s.portName, 8), std::string("COM5\0\0\0\0", 8));
  EXPECT_EQ(s.retryPause, 0);
  EXPECT_EQ(s.checkInterval, 30);
  EXPECT_EQ(s.answerRings, 4);
  EXPECT_EQ(s.dialAttempts, 7);
  EXPECT_EQ(s.toneDial, 0);
  EXPECT_EQ(s.autoStart, 1);
  EXPECT_EQ(s.hideToTray, 1);
  EXPECT_EQ(s.alwaysOnTop, 1);
  EXPECT_EQ(s.keepLog, 0);
  const std::string key = StoredKey("новый ключ");
  EXPECT_STREQ(config.encryptionKey, key.c_str());
  // The registry value includes its terminating zero, so one is added to the expected text.
  EXPECT_EQ(RegistryKey(), key + '\0');
  EXPECT_EQ(AutostartValue(), ProgramPathWithZero());
  // Both runs of the file are scrambled with the new key.
  EXPECT_EQ(ConfigBytes(), ExpectedFile(key));
  ExpectReadBackAsInMemory();

  // Autostart cleared again: the value goes.
  Run([&](HWND d) {
    // The box opens checked from the first run, so one click clears it.
    ClickBox(d, IDC_AUTOSTART);
    Confirm(d);
  });
  EXPECT_EQ(AutostartValue(), "<missing>");
}

TEST_F(SettingsDialog, BothKeyFieldsEmptyStoreTheFileUnscrambled) {
  Preload();
  Run([&](HWND d) {
    Type(d, IDC_KEY, "");
    Type(d, IDC_KEY_CONFIRM, "");
    Confirm(d);
  });
  EXPECT_EQ(RegistryKey(), std::string(1, '\0'));
  StationList stations = *config.stations.Snapshot();
  // With no key the file is the plain memory image: 100 bytes of settings and two stations of 928,
  // 1956 bytes in all.
  EXPECT_EQ(ConfigBytes(), Bytes(&config.settings, 100) + Bytes(stations.data(), 2 * 928));
  ExpectReadBackAsInMemory();
}

TEST_F(SettingsDialog, DifferentKeysShowTheBoxAndWriteNothing) {
  Preload();
  Run([&](HWND d) {
    Type(d, IDC_KEY, "один");
    Type(d, IDC_KEY_CONFIRM, "другой");
    // A valid change beside the mismatched keys, used at the end to see how far the failed OK got.
    Type(d, IDC_RETRY_PAUSE, "9");
    Press(d, IDOK);
    // The title is matched in lower case here; the file error boxes further down are titled
    // "Error".
    HWND box = WaitForDialog("error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), "Ключи не совпадают!");
    EXPECT_TRUE(BoxHasIcon(box));
    // Owned by the dialog, which cannot be pressed again meanwhile.
    EXPECT_EQ(GetWindow(box, GW_OWNER), d);
    EXPECT_FALSE(IsWindowEnabled(d));
    Answer(box, IDOK);
    // The box must be gone before the dialog can take another press, since it is disabled while
    // the box is open.
    ASSERT_TRUE(WaitUntilClosed(box));
    EXPECT_TRUE(IsWindowVisible(d));
    Press(d, IDCANCEL);
    EXPECT_TRUE(WaitUntilClosed(d));
  });
  EXPECT_EQ(ConfigBytes(), savedFile);
  EXPECT_EQ(RegistryKey(), savedKey);
  EXPECT_STREQ(config.encryptionKey, StoredKey("Ключ").c_str());
  // What the failed OK took stays in memory for the next OK.
  EXPECT_EQ(config.settings.retryPause, 9);
}

TEST_F(SettingsDialog, FieldsTakeNoMoreThanTheirWidth) {
  Run([&](HWND d) {
    // A combo box keeps its text in an inner edit control, and the limit has to be read from that
    // child. Seven characters and the zero fill the 8-byte portName.
    HWND portEdit = FindWindowExA(GetDlgItem(d, IDC_PORT_NAME), nullptr, "Edit", nullptr);
    EXPECT_EQ(SendMessageA(portEdit, EM_GETLIMITTEXT, 0, 0), 7);
    for (int id : {IDC_CHECK_INTERVAL, IDC_ANSWER_RINGS, IDC_DIAL_ATTEMPTS, IDC_RETRY_PAUSE})
      EXPECT_EQ(SendDlgItemMessageA(d, id, EM_GETLIMITTEXT, 0, 0), 10) << id;
    // The digits-only style drops the letter and keeps the rest, leaving 12.
    Type(d, IDC_CHECK_INTERVAL, "1a2");
    EXPECT_EQ(Text(d, IDC_CHECK_INTERVAL), "12");
    for (int id : {IDC_KEY, IDC_KEY_CONFIRM}) {
      // Of 300 characters typed, the first 254 stay and the rest are refused by the field.
      Type(d, id, std::string(300, 'k'));
      EXPECT_EQ(Text(d, id), std::string(254, 'k'));
    }
    // A longer name put there by other means is refused, not cut.
    SetText(d, IDC_PORT_NAME, "COM12345");
    // The name just set has 8 characters, one more than the field allows. The limit applies to
    // typing, not to text set by a program, so OK has to check the length itself.
    Press(d, IDOK);
    HWND box = WaitForDialog("error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), "Имя порта не длиннее 7 символов!");
    Answer(box, IDOK);
    ASSERT_TRUE(WaitUntilClosed(box));
    Press(d, IDCANCEL);
    EXPECT_TRUE(WaitUntilClosed(d));
  });
  // Nothing was preloaded, so an empty name and a missing file show that the refused OK stored
  // nothing.
  EXPECT_STREQ(config.settings.portName, "");
  EXPECT_EQ(ConfigBytes(), "<missing>");
}

TEST_F(SettingsDialog, AnUnwritableFileKeepsTheDialogOpenWithItsBox) {
  Preload();
  // Changed only after Preload has saved successfully. The directory does not exist, so the next
  // attempt to write config.bin fails.
  std::strcpy(config.programDir, (dir + "\\missing").c_str());
  Run([&](HWND d) {
    Press(d, IDOK);
    // config.bin's own box first (no icon), then the dialog's.
    HWND first = WaitForDialog("Error");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(BoxText(first), "Ошибка работы с файлом настроек");
    Answer(first, IDOK);
    // Both boxes have the same title and text, so the first must be closed before the search for
    // the second, or the same window could be found twice.
    ASSERT_TRUE(WaitUntilClosed(first));
    HWND second = WaitForDialog("Error", d);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(BoxText(second), "Ошибка работы с файлом настроек");
    EXPECT_TRUE(BoxHasIcon(second));
    Answer(second, IDOK);
    ASSERT_TRUE(WaitUntilClosed(second));
    EXPECT_TRUE(IsWindowVisible(d));
    Press(d, IDCANCEL);
    EXPECT_TRUE(WaitUntilClosed(d));
  });
}

TEST_F(SettingsDialog, PortSetupWaitsForASavedPortName) {
  Run([&](HWND d) {
    // The name typed is not the saved one: nothing opens.
    Type(d, IDC_PORT_NAME, "COM1");
    // No configuration was preloaded, so the saved port name is still empty although the field now
    // reads COM1.
    EXPECT_TRUE(PressAndSettle(d, IDC_PORT_SETUP));
    EXPECT_EQ(WaitForDialog(nullptr, d, 0), nullptr);
    Press(d, IDCANCEL);
    EXPECT_TRUE(WaitUntilClosed(d));
  });
}

// The port's own dialog starts from the stored record when it has a baud
// rate; its result is kept at once, even when the settings are cancelled.
TEST_F(SettingsDialog, PortSetupStartsFromTheStoredRecordAndKeepsItsResult) {
  Preload();
  std::strcpy(config.settings.portName, "COM1");
  // The values differ from common defaults, so finding 19200 baud, 7 bits and even parity
  // afterwards shows that the port's dialog really started from this record.
  COMMCONFIG stored{};
  stored.dwSize = sizeof stored;
  stored.wVersion = 1;
  stored.dcb.DCBlength = sizeof(DCB);
  stored.dcb.BaudRate = 19200;
  stored.dcb.ByteSize = 7;
  stored.dcb.Parity = EVENPARITY;
  stored.dcb.StopBits = ONESTOPBIT;
  std::memcpy(config.settings.commConfig, &stored, sizeof stored);
  // Overwrites dwSize, the first four bytes of the record, with a useless value. The check for 52
  // below passes only if the size was filled in again before the record was kept.
  std::memset(config.settings.commConfig, 0xEE, 4);  // a size field to be set right

  Run([&](HWND d) {
    Press(d, IDC_PORT_SETUP);
    HWND port = WaitForDialog(nullptr, d);
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(SaveScreenshot(port, ArtifactsDir(), "port_setup_dialog").empty());
    Answer(port, IDOK);
    ASSERT_TRUE(WaitUntilClosed(port));
    Press(d, IDCANCEL);
    EXPECT_TRUE(WaitUntilClosed(d));
  });
  COMMCONFIG kept;
  std::memcpy(&kept, config.settings.commConfig, sizeof kept);
  EXPECT_EQ(kept.dwSize, 52u);
  EXPECT_EQ(kept.dcb.BaudRate, 19200u);
  EXPECT_EQ(kept.dcb.ByteSize, 7);
  EXPECT_EQ(kept.dcb.Parity, EVENPARITY);
  // Cancelling left the file alone; the new record is so far only in memory.
  EXPECT_EQ(ConfigBytes(), savedFile);

  // The next OK stores it.
  Run([&](HWND d) { Confirm(d); });
  EXPECT_EQ(ConfigBytes(), ExpectedFile(StoredKey("Ключ")));
}

}  // namespace

// The dialog in a running terminal.exe, opened by its "Настройки" button and
// by the tray menu's "Настройки...", worked from this process.
namespace {

// A position in the menu counted from 0, so it shifts if items are added above it.
constexpr int kTraySettingsItem = 3;  // without an inbox alert

// The driver enters a virtual desktop, which a thread that has owned
// windows cannot do: each test runs on a fresh thread.
template <typename Body>
void OnFreshThread(Body body) {
  // The join comes before the return, so a body that captures the test's locals by reference does
  // not outlive them.
  std::thread runner(body);
  runner.join();
}

// The dialog belongs to another process, so it is looked up by that process's id as well as its
// title.
HWND SettingsOf(const ui_driver::Terminal& terminal) {
  return ui_driver::WaitForVisibleDialog(terminal.pid(), "Настройки");
}

HWND OpenByButton(const ui_driver::Terminal& terminal) {
  HWND button = ui_driver::FindChild(terminal.mainWindow(), "Button", "Настройки");
  if (!button) return nullptr;
  ui_driver::Click(button);
  return SettingsOf(terminal);
}

HWND OpenByTray(const ui_driver::Terminal& terminal) {
  HWND menu = ui_driver::OpenTrayMenu(terminal.mainWindow());
  if (!menu || !ui_driver::PickMenuItem(menu, kTraySettingsItem)) return nullptr;
  return SettingsOf(terminal);
}

// A separate fixture because the configuration lives in the other process here; Preload and Run
// work on an object in this one.
class SettingsInTheProgram : public DialogTest {};

TEST_F(SettingsInTheProgram, ButtonAndTrayOpenTheDialogAndOkSavesWhatWasChanged) {
  OnFreshThread([&] {
    ui_driver::UseBuild(TERMINAL_EXE_PATH, SOURCE_DIR);
    ASSERT_TRUE(ui_driver::EnterDesktop("brenko-settings", 800, 600));
    ui_driver::Terminal terminal("settings");
    SettingsBlock settings{};
    settings.toneDial = 1;
    settings.checkInterval = 60;
    settings.dialAttempts = 3;
    std::vector<StationRecord> stations = {ui_driver::Station("Центр", "C:\\in", "C:\\out")};
    // Written before the start so that the program finds these settings when it loads its
    // configuration.
    ASSERT_TRUE(ui_driver::WriteConfig(terminal.dir(), settings, stations));
    ASSERT_TRUE(terminal.Start());
    ASSERT_NE(terminal.WaitUntilStarted(), nullptr);

    HWND d = OpenByButton(terminal);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Text(d, IDC_CHECK_INTERVAL), "60");
    EXPECT_TRUE(Checked(d, IDC_TONE_DIAL));
    Type(d, IDC_RETRY_PAUSE, "15");
    Type(d, IDC_KEY, "ключ");
    Type(d, IDC_KEY_CONFIRM, "ключ");
    Press(d, IDOK);
    // OK saves before the dialog closes, so the registry and file are read only once the window is
    // gone.
    ASSERT_TRUE(ui_driver::WaitUntilGone(d));

    const std::string key = StoredKey("ключ");
    EXPECT_EQ(RegistryKey(), key + '\0');
    // Brings the local copy to what the program should have saved: the pause typed above and the
    // count for its single station.
    settings.retryPause = 15;
    settings.stationCount = 1;
    // ScrambleBlock works in place, so it is given copies. Settings and station are scrambled in
    // separate calls, 100 and 928 bytes, and joined in file order.
    SettingsBlock expected = settings;
    StationList records(stations.begin(), stations.end());
    ScrambleBlock(&expected, key.c_str(), 100);
    ScrambleBlock(records.data(), key.c_str(), 928);
    EXPECT_EQ(wine_test::ReadWholeFile(terminal.dir() + "\\config.bin"),
              Bytes(&expected, 100) + Bytes(records.data(), 928));

    // The running program holds what was saved: the tray's dialog shows it.
    d = OpenByTray(terminal);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Text(d, IDC_RETRY_PAUSE), "15");
    EXPECT_EQ(Text(d, IDC_KEY), "ключ");
    Press(d, IDCANCEL);
    EXPECT_TRUE(ui_driver::WaitUntilGone(d));
  });
}

}  // namespace
