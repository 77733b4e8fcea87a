// An in-process telephone line between two simulated stations, in virtual
// time. Each write is one unit (a frame or an acknowledgement); its bytes
// leave at the line's rate and arrive a latency later, in order. A fault
// policy may drop, damage, cut short, delay a unit, or cut the line.
// The ports keep the read contract of platform/serial_port.h exactly.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/serial_port.h"
#include "virtual_time.h"

using namespace brenko;

struct LineFault {
  // Replace: the unit arrives as `replacement` (an attacker on the line).
  enum Kind { None, Drop, Damage, Truncate, Delay, Cut, Replace } kind = None;
  int position = 0;       // Damage: the byte; Truncate: bytes kept
  uint8_t mask = 0xFF;    // Damage: XORed into the byte (never 0)
  uint32_t delayMs = 0;   // Delay: added to the unit's latency
  std::vector<uint8_t> replacement{};
};

struct LineUnit {
  int direction = 0;  // 0: from end 0 (the caller) to end 1; 1: back
  int index = 0;      // units sent so far in this direction
  uint64_t atUs = 0;  // virtual time of the write
  std::vector<uint8_t> bytes;
  LineFault fault;  // what the line did to it (Sent() only)
};

// Chooses the fault of each unit; `rng` is the direction's own generator, so
// a seed reproduces a run whatever the order of same-instant writes.
using FaultPolicy = std::function<LineFault(const LineUnit&, std::mt19937_64& rng)>;

class SimLine {
 public:
  struct Options {
    uint32_t bitsPerSecond = 33600;  // 10 bits a byte
    uint32_t latencyMs = 60;         // one way
  };
  SimLine(VirtualTime& time, uint64_t seed) : SimLine(time, seed, Options{}) {}
  SimLine(VirtualTime& time, uint64_t seed, Options options);

  // The port of `end` (0 or 1), used by participant `participant` only.
  std::unique_ptr<SerialPort> MakePort(int end, int participant);
  void SetFaults(FaultPolicy policy);
  // The carrier drops: bytes in flight are lost, later writes go nowhere.
  void Cut();
  // Every unit written in `direction`, as written (before its fault).
  std::vector<LineUnit> Sent(int direction);
  struct State;

 private:
  std::shared_ptr<State> state_;
};
