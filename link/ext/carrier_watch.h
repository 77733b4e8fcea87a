// Whether the line is still up, as the extended transfer tells it: the
// local modem says "NO CARRIER" when the carrier drops, but a file may hold
// the same text, and a modem in command mode sends our own frames back. So
// the modem's word counts only once nothing of the far station has come for
// a while after it, or the line has gone quiet.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brenko {

class CarrierWatch {
 public:
  // A new read begins (not one a write drained meanwhile).
  void NewRead() { textInLastRead_ = false; }
  // Bytes came in at `now`.
  void Took(const uint8_t* bytes, size_t n, uint64_t now);
  // A frame of the far station came: the line was up after the modem's
  // word (unless the same read brought both, the frame first).
  void FarSideHeard() {
    if (!textInLastRead_) carrierTextMs_ = 0;
  }
  // Decides at `now`; `receiving`: frames of the far side may be large
  // (a slow line's largest frame), so its word counts after longer.
  void Check(uint64_t now, bool receiving);
  // The line's device has gone.
  void Lost() { gone_ = true; }
  bool gone() const { return gone_; }
  // The modem's word has come (or a file's bytes that read like it), and
  // no frame of the far station since.
  bool told() const { return carrierTextMs_ != 0; }
  uint64_t lastByteMs() const { return lastByteMs_; }

 private:
  bool gone_ = false;
  uint64_t carrierTextMs_ = 0;   // when the modem's word came (0: not since)
  bool textInLastRead_ = false;  // the last read brought it
  uint64_t lastByteMs_ = 0;      // when the last byte came
  std::vector<uint8_t> tail_;    // the last bytes, for the word across reads
};

}  // namespace brenko
