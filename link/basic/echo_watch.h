// Telling the local modem's voice from the far station's acknowledgements.
// A modem whose carrier is gone is back in command mode: it says
// "NO CARRIER" and from then on echoes every byte written to it, so where an
// acknowledgement is awaited the sender hears its own frames come back.
#pragma once
#include <cstdint>
#include <vector>

namespace brenko {

class EchoWatch {
 public:
  // A unit just written: the data frame or a repeat nudge.
  void Wrote(const uint8_t* unit, int n);
  // Bytes read where an acknowledgement was awaited. True once they show the
  // modem talking instead of the far station.
  bool Heard(const uint8_t* bytes, int n);
  // The bytes heard so far no longer run on into the next ones.
  void Forget() { heard_.clear(); }

 private:
  std::vector<uint8_t> written_;  // the latest bytes written, a few units' worth
  std::vector<uint8_t> heard_;    // the latest bytes heard
};

}  // namespace brenko
