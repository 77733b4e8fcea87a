// A scripted Hayes modem on a fake serial port, with a virtual clock, for
// running the modem commands in virtual time: pauses advance the clock at
// once, and a read with nothing due advances it by its time-out.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/call/call_notice.h"
#include "link/modem_link.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "tests/support/fake_clocks.h"

using namespace brenko;

// A result text as the modem frames it: CR LF text CR LF.
std::string ModemResult(const std::string& text);

class FakeModem : public SerialPort {
 public:
  struct Written {
    uint64_t at;
    std::string bytes;
  };
  struct Result {
    uint32_t afterMs;  // after the dial command, or after the previous result
    std::string text;
  };

  explicit FakeModem(SteppedClock& clock) : clock_(clock) {}

  // Behaviour, set before the link runs.
  bool echo = true;
  uint32_t replyDelayMs = 20;
  // Exact bytes sent after a command (without its CR), in place of the
  // echo and the result.
  std::map<std::string, std::string> replies;
  // What follows each successive dial command: its results, in order.
  // A dial command with no script left gets no result at all.
  std::deque<std::vector<Result>> dialScripts;
  // Called after every read that returned nothing (another thread's
  // actions in virtual time).
  std::function<void()> onEmptyRead;
  // Called before a unit is taken in, outside the modem's lock.
  std::function<void(const std::string& unit)> beforeWrite;
  // How long each unit written waits behind flow control before its last
  // byte is on the line; the escape's guard counts from that byte.
  uint32_t drainMs = 0;
  // Whether the port can lower DTR.
  bool hasDtr = true;

  // Output the modem sends on its own (ring notices, CONNECT).
  void SendAt(uint64_t at, const std::string& bytes);

  std::vector<Written> Writes() const;
  // Every unit written, with a trailing CR removed.
  std::vector<std::string> Commands() const;
  // How many units began with `prefix`.
  int CountCommands(const std::string& prefix) const;
  // The port's events in order: every unit as Commands() gives it, "drained"
  // when a Flush returned, "DTR low" and "DTR high".
  std::vector<Written> Line() const;

  void Configure(const SerialParams&) override {}
  CommTimeouts GetTimeouts() override;
  void SetTimeouts(const CommTimeouts& t) override;
  int Read(uint8_t* buf, int n) override;
  int Write(const uint8_t* data, int n) override;
  // Returns once the last unit's bytes are on the line.
  bool Flush() override;
  bool SetDtr(bool on) override;
  // Drops the output that has arrived by now.
  void DiscardInput() override;

 private:
  struct Chunk {
    uint64_t at;
    std::string bytes;
  };
  void Queue(uint64_t at, const std::string& bytes);  // lock held
  void Answer(const std::string& unit, uint64_t at);  // lock held

  SteppedClock& clock_;
  mutable std::mutex mutex_;
  CommTimeouts timeouts_{50, 1, 50, 1, 50};
  std::deque<Chunk> input_;  // ordered by arrival
  std::vector<Written> writes_;
  std::vector<Written> line_;
  uint64_t lastWriteAt_ = 0;
  uint64_t quietAt_ = 0;  // when the last byte written is on the line
  bool anyWrite_ = false;
};

// What a link reported, in order, with the virtual time of each event.
struct LinkEvent {
  uint64_t at;
  std::string what;  // "log:" + text, or "caller-connected"
};

// A link whose log lines are recorded instead of written to term.log.
class RecordingLink : public ModemLink {
 public:
  explicit RecordingLink(Clock& clock) : ModemLink(clock) {}
  void LogLine(const char* text) override;
  std::vector<LinkEvent> Events() const;
  std::vector<std::string> LogLines() const;
  void Record(const std::string& what);

 private:
  mutable std::mutex mutex_;
  std::vector<LinkEvent> events_;
};

// A window that records the caller-connected notice on a link's events.
class RecordingWindow : public CallNotice {
 public:
  explicit RecordingWindow(RecordingLink& link) : link_(link) {}
  void CallerConnected() override { link_.Record("caller-connected"); }

 private:
  RecordingLink& link_;
};

// A recording link with a fake modem attached, in virtual time.
struct ModemBench {
  SteppedClock clock;
  RecordingLink link{clock};
  FakeModem* modem;
  RecordingWindow window{link};
  ModemBench();
};
