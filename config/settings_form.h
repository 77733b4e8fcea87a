// The settings dialog's form apart from the window: what it shows of the
// current settings and key, and how a confirmed form is taken into the
// configuration and written out.
#pragma once
#include <string>

#include "config/configuration.h"

namespace brenko {

// The controls' texts and ticks.
struct SettingsForm {
  std::string portName;
  std::string checkInterval, answerRings, dialAttempts, retryPause;
  bool toneDial = false;
  bool hideToTray = false, autoStart = false, keepLog = false, alwaysOnTop = false;
  std::string key, keyAgain;  // as typed, unscrambled
};

// Longest texts the form takes: the port name's field is 8 bytes, the key's
// buffer 256 (positions up to 254 are scrambled).
inline constexpr int kPortNameLimit = 7;
inline constexpr int kKeyLimit = 254;
// An unsigned 32-bit number has at most 10 digits.
inline constexpr int kNumberLimit = 10;

enum class SettingsSave {
  Saved,
  PortNameTooLong,  // nothing taken, nothing written
  KeysDiffer,       // settings taken into memory, nothing written
  FileFailed,       // key and autostart written, config.bin not (whole)
};

// The current settings and the key in the form (the key unscrambled).
SettingsForm CurrentSettingsForm(const Configuration& config);
// Takes `form` into the settings, then (when the keys agree) the key, and
// writes key, autostart, settings block and station table.
SettingsSave SaveSettingsForm(Configuration& config, const SettingsForm& form, const ConfigErrorSink& errors);

}  // namespace brenko
