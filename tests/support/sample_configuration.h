// A configuration saved earlier, as the settings tests start from: tone
// dialing, a log, port COM2 and two stations, "Филиал" with a password and
// "Склад" with a window ending at 18:00. Shared by the native and the Wine
// tests of the settings form.
#pragma once

#include <cstring>
#include <vector>

#include "config/records.h"

using namespace brenko;

inline void FillSampleSettings(SettingsBlock& s) {
  s.toneDial = 1;
  s.keepLog = 1;
  std::strcpy(s.portName, "COM2");
  s.checkInterval = 60;
  s.answerRings = 2;
  s.dialAttempts = 3;
  s.retryPause = 120;
}

inline std::vector<StationRecord> SampleStations() {
  StationRecord a{}, b{};
  std::strcpy(a.name, "Филиал");
  std::strcpy(a.password, "секрет");
  std::strcpy(b.name, "Склад");
  b.windowEndHour = 18;
  return {a, b};
}
