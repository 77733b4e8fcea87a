#include "config/settings_form.h"

#include <cstring>

#include "config/configuration.h"
#include "config/dialog_fields.h"
#include "config/directory_lock.h"
#include "config/scramble.h"
#include "platform/field_text.h"
#include "platform/files.h"

namespace brenko {

SettingsForm CurrentSettingsForm(const Configuration& config) {
  const SettingsBlock& s = config.settings;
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
  // Unscrambled in a copy: the configuration keeps the stored form.
  char key[sizeof config.encryptionKey];
  std::memcpy(key, config.encryptionKey, sizeof key);
  key[sizeof key - 1] = 0;
  // Both key fields start equal, so a form whose key is left alone passes the comparison on
  // saving. The strings hold their own copies before the buffer is wiped.
  f.key = f.keyAgain = ScrambleKey(key);
  std::memset(key, 0, sizeof key);
  return f;
}

namespace {

void TakeSettings(const SettingsForm& f, SettingsBlock& s) {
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

void TakeKey(const std::string& typed, char (&key)[256]) {
  // CopyToField zeroes the rest of the array, so no tail of a longer old key remains behind the
  // new one.
  CopyToField(key, typed.substr(0, kKeyLimit));
  ScrambleKey(key);
}

}  // namespace

SettingsSave SaveSettingsForm(Configuration& config, const SettingsForm& form, const ConfigErrorSink& errors) {
  // A longer name would be cut into the name of another device.
  if (form.portName.size() > size_t(kPortNameLimit)) return SettingsSave::PortNameTooLong;
  TakeSettings(form, config.settings);
  if (form.key.substr(0, kKeyLimit) != form.keyAgain.substr(0, kKeyLimit))
    return SettingsSave::KeysDiffer;
  TakeKey(form.key, config.encryptionKey);
  // The key and config.bin are two files: a reader must not meet one saved
  // and the other not yet.
  std::string why;
  // (A directory that is gone takes the usual path: the key is stored, the
  // file fails.)
  std::unique_ptr<UpdateLock> lock = LockProgramDirectory(config.programDir, LockKind::Exclusive, why);
  if (!lock && IsDirectory(config.programDir)) {
    if (errors) errors(why.c_str());
    return SettingsSave::FileFailed;
  }
  return SaveConfiguration(config, errors) ? SettingsSave::Saved : SettingsSave::FileFailed;
}

}  // namespace brenko
