// Hayes result codes. The numbers are what a modem sends with ATV0; the texts
// what it sends with ATV1.
#pragma once

namespace modemsim {

enum class Result {
  kOk = 0,
  kConnect = 1,
  kRing = 2,
  kNoCarrier = 3,
  kError = 4,
  kNoDialtone = 6,
  kBusy = 7,
  kNoAnswer = 8,
  // Not in the original Hayes set; Rockwell-chipset modems report the ringback
  // tone they hear while calling as 11 "RINGING".
  kRinging = 11,
};

const char* ResultText(Result result);

}  // namespace modemsim
