// An in-process telephone line in virtual time.
#include "sim_line.h"

#include <algorithm>
#include <cstring>
#include <deque>

struct SimLine::State {
  struct Byte {
    uint8_t value;
    uint64_t arrivalUs;
  };
  struct Direction {
    std::deque<Byte> inFlight;
    uint64_t busyUntilUs = 0;  // when the last written byte has left
    uint64_t lastArrivalUs = 0;
    std::vector<LineUnit> sent;
    std::mt19937_64 rng;
    int reader = -1;  // participant at the receiving end
  };

  VirtualTime& time;
  Options options;
  uint64_t byteUs;
  Direction dirs[2];
  FaultPolicy policy;
  bool cut = false;

  State(VirtualTime& t, uint64_t seed, Options o)
      : time(t), options(o), byteUs(10'000'000ull / o.bitsPerSecond) {
    dirs[0].rng.seed(seed * 2 + 1);
    dirs[1].rng.seed(seed * 2 + 2);
  }

  void CutNow() {
    cut = true;
    uint64_t now = time.NowUs();
    for (Direction& d : dirs) {
      while (!d.inFlight.empty() && d.inFlight.back().arrivalUs > now) d.inFlight.pop_back();
      if (d.reader >= 0) time.Poke(d.reader);
    }
  }

  void Write(int from, const uint8_t* data, int n) {
    Direction& d = dirs[from];
    uint64_t now = time.NowUs();
    LineUnit unit{from, int(d.sent.size()), now, std::vector<uint8_t>(data, data + n), {}};
    LineFault fault = policy ? policy(unit, d.rng) : LineFault{};
    unit.fault = fault;
    d.sent.push_back(unit);
    if (fault.kind == LineFault::Cut) CutNow();
    uint64_t start = std::max(now, d.busyUntilUs);
    d.busyUntilUs = start + uint64_t(n) * byteUs;
    if (cut || fault.kind == LineFault::Drop) return;

    std::vector<uint8_t> bytes = unit.bytes;
    if (fault.kind == LineFault::Damage && !bytes.empty())
      bytes[size_t(fault.position) % bytes.size()] ^= fault.mask ? fault.mask : 0xFF;
    if (fault.kind == LineFault::Truncate) bytes.resize(std::min(bytes.size(), size_t(fault.position)));
    if (fault.kind == LineFault::Replace) bytes = fault.replacement;
    uint64_t latency = uint64_t(options.latencyMs) * 1000;
    if (fault.kind == LineFault::Delay) latency += uint64_t(fault.delayMs) * 1000;
    for (size_t i = 0; i < bytes.size(); ++i) {
      uint64_t arrival = std::max(start + (i + 1) * byteUs + latency, d.lastArrivalUs);
      d.inFlight.push_back({bytes[i], arrival});
      d.lastArrivalUs = arrival;
    }
    if (d.reader >= 0) time.Poke(d.reader);
  }
};

namespace {

class SimPort : public SerialPort {
 public:
  SimPort(std::shared_ptr<SimLine::State> state, int end, int participant)
      : s_(std::move(state)), end_(end), me_(participant) {
    // The link's own settings (OpenPort), which the contract is written for.
    timeouts_.readInterval = 50;
    timeouts_.readTotalMultiplier = 1;
    timeouts_.readTotalConstant = 50;
    timeouts_.writeTotalMultiplier = 1;
    timeouts_.writeTotalConstant = 50;
  }
  void Configure(const SerialParams&) override {}
  CommTimeouts GetTimeouts() override { return timeouts_; }
  void SetTimeouts(const CommTimeouts& t) override { timeouts_ = t; }

  int Read(uint8_t* buf, int n) override {
    std::unique_lock<std::mutex> lock(s_->time.mutex());
    auto& q = s_->dirs[1 - end_].inFlight;
    const uint64_t intervalUs = uint64_t(timeouts_.readInterval) * 1000;
    const uint64_t totalUs =
        s_->time.NowUs() +
        (uint64_t(n) * timeouts_.readTotalMultiplier + timeouts_.readTotalConstant) * 1000;
    int got = 0;
    uint64_t lastUs = 0;
    for (;;) {
      uint64_t now = s_->time.NowUs();
      while (got < n && !q.empty() && q.front().arrivalUs <= now) {
        buf[got++] = q.front().value;
        lastUs = q.front().arrivalUs;
        q.pop_front();
      }
      if (got == n) return n;
      if (now >= totalUs || (got > 0 && now >= lastUs + intervalUs)) return got;
      s_->time.Block(lock, me_, WakeTime(q, n - got, got > 0, lastUs, intervalUs, totalUs));
    }
  }

  int Write(const uint8_t* data, int n) override {
    std::lock_guard<std::mutex> lock(s_->time.mutex());
    s_->Write(end_, data, n);
    return n;
  }

  void DiscardInput() override {
    std::lock_guard<std::mutex> lock(s_->time.mutex());
    auto& q = s_->dirs[1 - end_].inFlight;
    const uint64_t now = s_->time.NowUs();
    while (!q.empty() && q.front().arrivalUs <= now) q.pop_front();
  }

  bool Flush() override {
    std::unique_lock<std::mutex> lock(s_->time.mutex());
    uint64_t until = s_->dirs[end_].busyUntilUs;
    while (s_->time.NowUs() < until) s_->time.Block(lock, me_, until);
    return true;
  }

 private:
  // When the read ends if nothing more is written: its last byte, a gap of
  // one interval, or the total time-out.
  static uint64_t WakeTime(const std::deque<SimLine::State::Byte>& q, int wanted, bool haveByte,
                           uint64_t lastUs, uint64_t intervalUs, uint64_t totalUs) {
    for (const auto& b : q) {
      if (b.arrivalUs > totalUs) return totalUs;
      if (haveByte && b.arrivalUs > lastUs + intervalUs) return lastUs + intervalUs;
      haveByte = true;
      lastUs = b.arrivalUs;
      if (--wanted == 0) return b.arrivalUs;
    }
    return haveByte ? std::min(totalUs, lastUs + intervalUs) : totalUs;
  }

  std::shared_ptr<SimLine::State> s_;
  int end_;
  int me_;
  CommTimeouts timeouts_;
};

}  // namespace

SimLine::SimLine(VirtualTime& time, uint64_t seed, Options options)
    : state_(std::make_shared<State>(time, seed, options)) {}

std::unique_ptr<SerialPort> SimLine::MakePort(int end, int participant) {
  std::lock_guard<std::mutex> lock(state_->time.mutex());
  state_->dirs[1 - end].reader = participant;
  return std::make_unique<SimPort>(state_, end, participant);
}

void SimLine::SetFaults(FaultPolicy policy) {
  std::lock_guard<std::mutex> lock(state_->time.mutex());
  state_->policy = std::move(policy);
}

void SimLine::Cut() {
  std::lock_guard<std::mutex> lock(state_->time.mutex());
  state_->CutNow();
}

std::vector<LineUnit> SimLine::Sent(int direction) {
  std::lock_guard<std::mutex> lock(state_->time.mutex());
  return state_->dirs[direction].sent;
}
