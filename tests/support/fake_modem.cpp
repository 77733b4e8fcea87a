// The scripted modem behind the modem command tests.
#include "tests/support/fake_modem.h"

#include <algorithm>

using namespace brenko;

std::string ModemResult(const std::string& text) { return "\r\n" + text + "\r\n"; }

void FakeModem::SendAt(uint64_t at, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  Queue(at, bytes);
}

void FakeModem::Queue(uint64_t at, const std::string& bytes) {
  auto pos = std::upper_bound(input_.begin(), input_.end(), at,
                              [](uint64_t t, const Chunk& c) { return t < c.at; });
  input_.insert(pos, Chunk{at, bytes});
}

std::vector<FakeModem::Written> FakeModem::Writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_;
}

std::vector<std::string> FakeModem::Commands() const {
  std::vector<std::string> out;
  for (const Written& w : Writes()) {
    std::string c = w.bytes;
    if (!c.empty() && c.back() == '\r') c.pop_back();
    out.push_back(c);
  }
  return out;
}

int FakeModem::CountCommands(const std::string& prefix) const {
  int n = 0;
  for (const std::string& c : Commands()) n += c.rfind(prefix, 0) == 0;
  return n;
}

CommTimeouts FakeModem::GetTimeouts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return timeouts_;
}

void FakeModem::SetTimeouts(const CommTimeouts& t) {
  std::lock_guard<std::mutex> lock(mutex_);
  timeouts_ = t;
}

int FakeModem::Write(const uint8_t* data, int n) {
  std::string unit(reinterpret_cast<const char*>(data), size_t(n));
  if (beforeWrite) beforeWrite(unit);
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t now = clock_.TickMs();
  Answer(unit, now);
  writes_.push_back({now, unit});
  std::string command = unit;
  if (!command.empty() && command.back() == '\r') command.pop_back();
  line_.push_back({now, command});
  lastWriteAt_ = now;
  quietAt_ = std::max(quietAt_, now) + drainMs;
  anyWrite_ = true;
  return n;
}

bool FakeModem::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_.AdvanceTo(quietAt_);
  line_.push_back({clock_.TickMs(), "drained"});
  return true;
}

bool FakeModem::SetDtr(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!hasDtr) return false;
  line_.push_back({clock_.TickMs(), on ? "DTR high" : "DTR low"});
  return true;
}

std::vector<FakeModem::Written> FakeModem::Line() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return line_;
}

void FakeModem::DiscardInput() {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t now = clock_.TickMs();
  while (!input_.empty() && input_.front().at <= now) input_.pop_front();
}

void FakeModem::Answer(const std::string& unit, uint64_t at) {
  if (unit == "+++") {
    // Escape only after a second of silence; the reply follows the second
    // of silence after it.
    if (anyWrite_ && (quietAt_ > at || at - std::max(lastWriteAt_, quietAt_) < 1000)) return;
    auto scripted = replies.find(unit);
    Queue(at + 1000, scripted != replies.end() ? scripted->second : ModemResult("OK"));
    return;
  }
  if (unit.empty() || unit.back() != '\r') return;  // a command ends with CR
  std::string command = unit.substr(0, unit.size() - 1);
  auto scripted = replies.find(command);
  if (scripted != replies.end()) {
    Queue(at + replyDelayMs, scripted->second);
    return;
  }
  if (echo) Queue(at, unit);
  if (command.rfind("ATD", 0) != 0) {
    Queue(at + replyDelayMs, ModemResult("OK"));
    return;
  }
  if (dialScripts.empty()) return;
  uint64_t t = at;
  for (const Result& r : dialScripts.front()) {
    t += r.afterMs;
    Queue(t, ModemResult(r.text));
  }
  dialScripts.pop_front();
}

int FakeModem::Read(uint8_t* buf, int n) {
  int got = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const CommTimeouts t = timeouts_;
    const uint64_t start = clock_.TickMs();
    const uint64_t deadline = start + uint64_t(n) * t.readTotalMultiplier + t.readTotalConstant;
    uint64_t last = 0;
    while (got < n && !input_.empty()) {
      uint64_t limit = got == 0 ? deadline : std::min(deadline, last + t.readInterval);
      Chunk& c = input_.front();
      uint64_t arrives = std::max(c.at, clock_.TickMs());
      if (arrives > limit) break;
      clock_.AdvanceTo(arrives);
      size_t take = std::min(c.bytes.size(), size_t(n - got));
      std::copy_n(c.bytes.begin(), take, buf + got);
      got += int(take);
      last = arrives;
      c.bytes.erase(0, take);
      if (c.bytes.empty()) input_.pop_front();
    }
    if (got == 0) clock_.AdvanceTo(deadline);
    else if (got < n) clock_.AdvanceTo(std::min(deadline, last + t.readInterval));
  }
  if (got == 0 && onEmptyRead) onEmptyRead();
  return got;
}

void RecordingLink::LogLine(const char* text) { Record(std::string("log:") + text); }

void RecordingLink::Record(const std::string& what) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back({clock().TickMs(), what});
}

std::vector<LinkEvent> RecordingLink::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<std::string> RecordingLink::LogLines() const {
  std::vector<std::string> out;
  for (const LinkEvent& e : Events())
    if (e.what.rfind("log:", 0) == 0) out.push_back(e.what.substr(4));
  return out;
}

ModemBench::ModemBench() {
  auto device = std::make_unique<FakeModem>(clock);
  modem = device.get();
  link.AttachPort(std::move(device));
  link.timeouts = {50, 1, 50, 1, 50};
}
