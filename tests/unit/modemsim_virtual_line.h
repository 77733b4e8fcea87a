// Test driver for the modem exchange in virtual time: programs type into
// modems, time moves from event to event, and each modem's output is kept
// with the time it appeared.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/modemsim/exchange.h"

namespace modemsim {

class VirtualLine {
 public:
  explicit VirtualLine(Config config) : exchange_(config, [this](const std::string& s) { notes.push_back(s); }) {
    heard_.resize(exchange_.ModemCount());
    for (size_t m = 0; m < exchange_.ModemCount(); ++m) exchange_.PortOpened(m, now_);
  }
  static Config Modems(std::vector<std::string> numbers) {
    Config config;
    for (const std::string& number : numbers) config.modems.push_back({"/dev/null-" + number, number});
    return config;
  }

  void Type(size_t m, std::string_view text) {
    exchange_.Input(m, text, now_);
    Collect();
  }
  void Close(size_t m) {
    exchange_.PortClosed(m, now_);
    Collect();
  }
  // Moves time on by `ms`, running each event at its own time.
  void Wait(int64_t ms) { RunTo(now_ + Ms(ms)); }
  // Moves time on until `text` has appeared in what modem `m` said since the
  // last Take, or `limitMs` passed; returns the time (ms) it appeared, or -1.
  int64_t WaitFor(size_t m, std::string_view text, int64_t limitMs) {
    SimTime limit = now_ + Ms(limitMs);
    for (;;) {
      if (heard_[m].find(text) != std::string::npos) return NowMs();
      SimTime next = exchange_.NextWake(now_);
      if (next > limit) {
        RunTo(limit);
        return heard_[m].find(text) != std::string::npos ? NowMs() : -1;
      }
      RunTo(std::max(next, now_ + Ms(1)));
    }
  }
  // What modem `m` has said since the last Take.
  std::string Take(size_t m) {
    std::string out;
    out.swap(heard_[m]);
    return out;
  }
  int64_t NowMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(now_).count(); }
  SimTime Now() const { return now_; }
  Exchange& exchange() { return exchange_; }
  ModemState State(size_t m) const { return exchange_.ModemAt(m).State(); }

  // Dials modem `to` from `from` (both on ATS0=1) and waits for CONNECT.
  bool Connect(size_t from, size_t to, const std::string& number) {
    Type(to, "ATS0=1\r");
    Type(from, "ATDT" + number + "\r");
    bool ok = WaitFor(from, "CONNECT", 60000) >= 0 && WaitFor(to, "CONNECT", 1000) >= 0;
    Take(from);
    Take(to);
    return ok;
  }

  std::vector<std::string> notes;

 private:
  void RunTo(SimTime t) {
    now_ = t;
    exchange_.RunUntil(now_);
    Collect();
  }
  void Collect() {
    for (size_t m = 0; m < heard_.size(); ++m) heard_[m] += exchange_.TakeOutput(m);
  }

  Exchange exchange_;
  SimTime now_ = Ms(1000);
  std::vector<std::string> heard_;
};

}  // namespace modemsim
