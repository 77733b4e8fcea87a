// The settings dialog under Wine, worked through its controls: what it
// shows, and what OK, a failed OK and "Отмена" leave in memory, in the
// registry and in config.bin (checked byte for byte and read back).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "config/configuration.h"
#include "config/dialogs.h"
#include "res/resource_ids.h"
#include "tests/support/win32/dialog_fixture.h"

namespace {

using namespace dialog_driver;

class SettingsDialog : public DialogTest {
 protected:
  // A configuration saved earlier: two stations, key "Ключ".
  void Preload() {
    app.settings.toneDial = 1;
    app.settings.keepLog = 1;
    std::strcpy(app.settings.portName, "COM2");
    app.settings.checkInterval = 60;
    app.settings.answerRings = 2;
    app.settings.dialAttempts = 3;
    app.settings.retryPause = 120;
    StationRecord a{}, b{};
    std::strcpy(a.name, "Филиал");
    std::strcpy(a.password, "секрет");
    std::strcpy(b.name, "Склад");
    b.windowEndHour = 18;
    UseStations({a, b});
    std::strcpy(app.encryptionKey, StoredKey("Ключ").c_str());
    ASSERT_TRUE(SaveConfiguration());
    savedFile = ConfigBytes();
    savedKey = RegistryKey();
    ASSERT_EQ(savedFile, ExpectedFile(StoredKey("Ключ")));
  }

  // Shows the dialog and runs `script` on it.
  void Run(const std::function<void(HWND)>& script) {
    Drive([] { ShowSettingsDialog(); }, [&] {
      HWND dialog = WaitForDialog("Настройки");
      ASSERT_NE(dialog, nullptr);
      script(dialog);
    });
  }

  // Presses OK and expects the dialog to close.
  static void Confirm(HWND dialog) {
    Press(dialog, IDOK);
    EXPECT_TRUE(WaitUntilClosed(dialog));
  }

  // What the portable reader makes of config.bin and the registry must be
  // what is in memory now.
  static void ExpectReadBackAsInMemory() {
    SettingsBlock settings = app.settings;
    StationList stations = *app.stations.Snapshot();
    std::string key = app.encryptionKey;
    EXPECT_EQ(LoadConfiguration(), LoadResult::Loaded);
    EXPECT_EQ(Bytes(&app.settings, 100), Bytes(&settings, 100));
    EXPECT_EQ(Bytes(app.stations.Snapshot()->data(), stations.size() * 928),
              Bytes(stations.data(), stations.size() * 928));
    EXPECT_EQ(std::string(app.encryptionKey), key);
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
  EXPECT_EQ(ConfigBytes(), savedFile);
  EXPECT_EQ(RegistryKey(), savedKey);
  EXPECT_EQ(AutostartValue(), "<missing>");
  EXPECT_STREQ(app.encryptionKey, StoredKey("Ключ").c_str());
}

TEST_F(SettingsDialog, EveryChangedSettingReachesMemoryRegistryAndFile) {
  Preload();
  Run([&](HWND d) {
    Type(d, IDC_PORT_NAME, "COM5");
    Type(d, IDC_RETRY_PAUSE, "5x");
    Type(d, IDC_CHECK_INTERVAL, "30");
    Type(d, IDC_ANSWER_RINGS, "4");
    Type(d, IDC_DIAL_ATTEMPTS, "7");
    ClickBox(d, IDC_PULSE_DIAL);
    ClickBox(d, IDC_AUTOSTART);
    ClickBox(d, IDC_HIDE_TO_TRAY);
    ClickBox(d, IDC_ALWAYS_ON_TOP);
    ClickBox(d, IDC_KEEP_LOG);
    Type(d, IDC_KEY, "новый ключ");
    Type(d, IDC_KEY_CONFIRM, "новый ключ");
    Confirm(d);
  });
  const SettingsBlock& s = app.settings;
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
  EXPECT_STREQ(app.encryptionKey, key.c_str());
  EXPECT_EQ(RegistryKey(), key + '\0');
  EXPECT_EQ(AutostartValue(), ProgramPathWithZero());
  // Both runs of the file are scrambled with the new key.
  EXPECT_EQ(ConfigBytes(), ExpectedFile(key));
  ExpectReadBackAsInMemory();

  // Autostart cleared again: the value goes.
  Run([&](HWND d) {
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
  StationList stations = *app.stations.Snapshot();
  EXPECT_EQ(ConfigBytes(), Bytes(&app.settings, 100) + Bytes(stations.data(), 2 * 928));
  ExpectReadBackAsInMemory();
}

TEST_F(SettingsDialog, DifferentKeysShowTheBoxAndWriteNothing) {
  Preload();
  Run([&](HWND d) {
    Type(d, IDC_KEY, "один");
    Type(d, IDC_KEY_CONFIRM, "другой");
    Type(d, IDC_RETRY_PAUSE, "9");
    Press(d, IDOK);
    HWND box = WaitForDialog("error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), "Ключи не совпадают!");
    EXPECT_TRUE(BoxHasIcon(box));
    // Owned by the dialog, which cannot be pressed again meanwhile.
    EXPECT_EQ(GetWindow(box, GW_OWNER), d);
    EXPECT_FALSE(IsWindowEnabled(d));
    Answer(box, IDOK);
    ASSERT_TRUE(WaitUntilClosed(box));
    EXPECT_TRUE(IsWindowVisible(d));
    Press(d, IDCANCEL);
    EXPECT_TRUE(WaitUntilClosed(d));
  });
  EXPECT_EQ(ConfigBytes(), savedFile);
  EXPECT_EQ(RegistryKey(), savedKey);
  EXPECT_STREQ(app.encryptionKey, StoredKey("Ключ").c_str());
  // What the failed OK took stays in memory for the next OK.
  EXPECT_EQ(app.settings.retryPause, 9);
}

TEST_F(SettingsDialog, FieldsTakeNoMoreThanTheirWidth) {
  Run([&](HWND d) {
    HWND portEdit = FindWindowExA(GetDlgItem(d, IDC_PORT_NAME), nullptr, "Edit", nullptr);
    EXPECT_EQ(SendMessageA(portEdit, EM_GETLIMITTEXT, 0, 0), 7);
    for (int id : {IDC_CHECK_INTERVAL, IDC_ANSWER_RINGS, IDC_DIAL_ATTEMPTS, IDC_RETRY_PAUSE})
      EXPECT_EQ(SendDlgItemMessageA(d, id, EM_GETLIMITTEXT, 0, 0), 10) << id;
    Type(d, IDC_CHECK_INTERVAL, "1a2");
    EXPECT_EQ(Text(d, IDC_CHECK_INTERVAL), "12");
    for (int id : {IDC_KEY, IDC_KEY_CONFIRM}) {
      Type(d, id, std::string(300, 'k'));
      EXPECT_EQ(Text(d, id), std::string(254, 'k'));
    }
    // A longer name put there by other means is refused, not cut.
    SetText(d, IDC_PORT_NAME, "COM12345");
    Press(d, IDOK);
    HWND box = WaitForDialog("error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), "Имя порта не длиннее 7 символов!");
    Answer(box, IDOK);
    ASSERT_TRUE(WaitUntilClosed(box));
    Press(d, IDCANCEL);
    EXPECT_TRUE(WaitUntilClosed(d));
  });
  EXPECT_STREQ(app.settings.portName, "");
  EXPECT_EQ(ConfigBytes(), "<missing>");
}

TEST_F(SettingsDialog, AnUnwritableFileKeepsTheDialogOpenWithItsBox) {
  Preload();
  std::strcpy(app.programDir, (dir + "\\missing").c_str());
  Run([&](HWND d) {
    Press(d, IDOK);
    // config.bin's own box first (no icon), then the dialog's.
    HWND first = WaitForDialog("Error");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(BoxText(first), "Ошибка работы с файлом настроек");
    Answer(first, IDOK);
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
  std::strcpy(app.settings.portName, "COM1");
  COMMCONFIG stored{};
  stored.dwSize = sizeof stored;
  stored.wVersion = 1;
  stored.dcb.DCBlength = sizeof(DCB);
  stored.dcb.BaudRate = 19200;
  stored.dcb.ByteSize = 7;
  stored.dcb.Parity = EVENPARITY;
  stored.dcb.StopBits = ONESTOPBIT;
  std::memcpy(app.settings.commConfig, &stored, sizeof stored);
  std::memset(app.settings.commConfig, 0xEE, 4);  // a size field to be set right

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
  std::memcpy(&kept, app.settings.commConfig, sizeof kept);
  EXPECT_EQ(kept.dwSize, 52u);
  EXPECT_EQ(kept.dcb.BaudRate, 19200u);
  EXPECT_EQ(kept.dcb.ByteSize, 7);
  EXPECT_EQ(kept.dcb.Parity, EVENPARITY);
  EXPECT_EQ(ConfigBytes(), savedFile);

  // The next OK stores it.
  Run([&](HWND d) { Confirm(d); });
  EXPECT_EQ(ConfigBytes(), ExpectedFile(StoredKey("Ключ")));
}

}  // namespace
