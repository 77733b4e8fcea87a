// A serial port that hands out scripted deliveries, one per Read, and keeps
// every write; on a clock that moves only by its pauses, and a link that keeps
// its log lines. For the frame and handshake tests.
#pragma once
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "link/modem_link.h"
#include "tests/support/fake_clocks.h"

using namespace brenko;

using Bytes = std::vector<uint8_t>;

class ScriptedPort : public SerialPort {
 public:
  void Configure(const SerialParams&) override {}
  CommTimeouts GetTimeouts() override { return {}; }
  void SetTimeouts(const CommTimeouts&) override {}
  int Read(uint8_t* buf, int n) override {
    ++reads;
    if (deliveries.empty()) return 0;
    Bytes d = std::move(deliveries.front());
    deliveries.pop_front();
    int k = int(d.size()) < n ? int(d.size()) : n;
    std::memcpy(buf, d.data(), size_t(k));
    return k;
  }
  int Write(const uint8_t* data, int n) override {
    writes.emplace_back(data, data + n);
    return n;
  }
  bool Flush() override { return true; }
  // The deliveries are what arrives after each read, not input already
  // waiting: nothing to drop.
  void DiscardInput() override { ++discards; }

  std::deque<Bytes> deliveries;  // one per Read; an empty one is a read that got nothing
  std::vector<Bytes> writes;
  int reads = 0;
  int discards = 0;
};

class ScriptedLink : public ModemLink {
 public:
  // The far side is a script of the basic protocol: ours keeps to it too
  // unless a test asks for the extended offer.
  ScriptedLink() : ModemLink(clockImpl) {
    offer.extended = false;
    auto p = std::make_unique<ScriptedPort>();
    scripted = p.get();
    AttachPort(std::move(p));
  }
  void LogLine(const char* text) override { log.emplace_back(text); }
  bool HangUp() override {
    ++hangUps;
    return true;
  }

  SteppedClock clockImpl;
  ScriptedPort* scripted;
  std::vector<std::string> log;
  int hangUps = 0;
};

// A 256-byte frame of `kind` whose payload holds `text`.
inline Bytes FrameOfKind(uint8_t kind, const char* text = "") {
  LinkFrame f{};
  f.kind = kind;
  std::strncpy(reinterpret_cast<char*>(f.payload), text, PAYLOAD_SIZE - 1);
  return Bytes(f.Bytes(), f.Bytes() + FRAME_SIZE);
}
