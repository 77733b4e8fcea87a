// modemsim's public face: the configuration of the simulated modems and line,
// the command-line reader, and the simulator that runs them on pseudo-terminals.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace modemsim {

// One modem: the symlink to its pty, its phone number and its quirks.
struct ModemSetup {
  std::string path;
  std::string number;
  bool echo = true;         // power-on ATE setting (",noecho" clears it)
  bool verbose = true;      // power-on ATV setting (",numeric" clears it)
  bool busy = false;        // every call to it gets BUSY
  bool neverAnswer = false; // rings, but never picks up by itself
};

// Faults of the data line, seeded and reproducible. Negative limits are off.
struct FaultSetup {
  uint64_t seed = 1;
  double corrupt = 0;        // per-byte probability of a flipped byte
  double drop = 0;           // per-byte probability of starting a lost burst
  int burst = 1;             // bytes in a lost burst
  int64_t cutAfter = -1;     // carrier lost once this many data bytes got through
  int64_t cutAtMs = -1;      // carrier lost this long after CONNECT
  int64_t silentAfter = -1;  // nothing passes once this many data bytes got through
  int64_t faultCalls = -1;   // faults hit only the first K connected calls
};

// The exchange's fixed delays, in milliseconds. They are chosen to suit a
// program that reads its modem once a second (see exchange.h).
struct Timings {
  int firstRingMs = 2000;   // from the dial command to the first ring
  int ringIntervalMs = 1000;
  int handshakeMs = 2000;   // from picking up to CONNECT on both sides
  int busyMs = 2000;        // from the dial command to BUSY
};

struct Config {
  std::vector<ModemSetup> modems;
  int64_t rate = 3360;          // bytes per second, each direction
  int64_t latencyMs = 0;        // one way
  std::string connectSpeed = "33600";
  int ringing = -1;             // most RINGING notices a caller sees; -1: one per ring
  int64_t noAnswerAfterS = 30;
  FaultSetup faults;
  Timings timings;
  std::string logPath;          // transcript file; empty: standard error
  std::string capturePath;      // line capture (capture.h), appended to; empty: none
  std::string timingPath;       // line timing (line_timing.h), appended to; empty: none
  // In-process users may take the transcript lines instead of a file.
  std::function<void(const std::string&)> logSink;
};

// Reads "--modem PATH=NUMBER[,flag...] ... [options]". On failure returns
// false with a one-line reason in `error`.
bool ParseArguments(const std::vector<std::string>& args, Config& config, std::string& error);
std::string Usage();
// The checks a Config must pass, also one built in code: numbers, paths,
// duplicates and ranges. Empty when the config is sound, else the reason.
std::string ValidateConfig(const Config& config);

// The exchange on real pseudo-terminals, run by a thread of its own.
class Simulator {
 public:
  explicit Simulator(Config config);
  ~Simulator();  // stops if running
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Creates the ptys and symlinks and starts the exchange; returns once every
  // symlink exists. On failure nothing is left behind.
  bool Start(std::string* error = nullptr);
  // Stops the exchange, closes the ptys and removes the symlinks.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace modemsim
