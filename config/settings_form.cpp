#include "config/settings_form.h"

#include <cstring>

#include "app/app_state.h"
#include "config/configuration.h"
#include "config/dialog_fields.h"
#include "config/scramble.h"
#include "platform/field_text.h"

SettingsForm CurrentSettingsForm() {
  const SettingsBlock& s = app.settings;
  SettingsForm f;
  f.portName = FieldText(s.portName);
  f.checkInterval = UnsignedDecimal(s.checkInterval);
  f.answerRings = UnsignedDecimal(s.answerRings);
  f.dialAttempts = UnsignedDecimal(s.dialAttempts);
  f.retryPause = UnsignedDecimal(s.retryPause);
  f.toneDial = s.toneDial != 0;
  f.hideToTray = s.hideToTray != 0;
  f.autoStart = s.autoStart != 0;
  f.keepLog = s.keepLog != 0;
  f.alwaysOnTop = s.alwaysOnTop != 0;
  // Unscrambled in a copy: app.encryptionKey keeps its stored form.
  char key[sizeof app.encryptionKey];
  std::memcpy(key, app.encryptionKey, sizeof key);
  key[sizeof key - 1] = 0;
  f.key = f.keyAgain = ScrambleKey(key);
  std::memset(key, 0, sizeof key);
  return f;
}

namespace {

void TakeSettings(const SettingsForm& f) {
  SettingsBlock& s = app.settings;
  CopyToField(s.portName, f.portName);
  s.answerRings = ReadUnsignedDecimal(f.answerRings);
  s.checkInterval = ReadUnsignedDecimal(f.checkInterval);
  s.dialAttempts = ReadUnsignedDecimal(f.dialAttempts);
  s.retryPause = ReadUnsignedDecimal(f.retryPause);
  s.toneDial = f.toneDial;
  s.hideToTray = f.hideToTray;
  s.autoStart = f.autoStart;
  s.keepLog = f.keepLog;
  s.alwaysOnTop = f.alwaysOnTop;
}

void TakeKey(const std::string& typed) {
  CopyToField(app.encryptionKey, typed.substr(0, kKeyLimit));
  ScrambleKey(app.encryptionKey);
}

}  // namespace

SettingsSave SaveSettingsForm(const SettingsForm& form) {
  // A longer name would be cut into the name of another device.
  if (form.portName.size() > size_t(kPortNameLimit)) return SettingsSave::PortNameTooLong;
  TakeSettings(form);
  if (form.key.substr(0, kKeyLimit) != form.keyAgain.substr(0, kKeyLimit))
    return SettingsSave::KeysDiffer;
  TakeKey(form.key);
  return SaveConfiguration() ? SettingsSave::Saved : SettingsSave::FileFailed;
}
