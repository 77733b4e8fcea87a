// The real-time loop: the exchange on pseudo-terminals. One thread waits in
// epoll for program input, room to write, or the exchange's next event; a
// closed device is looked at again every 50 ms, since its master reports a
// hang-up without pause for as long as nobody holds it open, and so is an
// open one's DTR, which no poll reports. epoll, not ppoll: with hundreds of
// modems (a hub's bench) a ppoll over every master at each of the ~800
// wake-ups a second of eight busy calls cost four times the calls' own work.
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tools/modemsim/capture.h"
#include "tools/modemsim/exchange.h"
#include "tools/modemsim/line_timing.h"
#include "tools/modemsim/modemsim.h"
#include "tools/modemsim/pty_port.h"
#include "tools/modemsim/transcript.h"

namespace modemsim {
namespace {

constexpr SimTime kReopenCheck = Ms(50);
// Timed wake-ups come at most once a millisecond: at 3360 bytes a second a
// wake-up (and a pty write) per byte cost a tenth of a CPU, while a byte
// arriving up to 1 ms late is within the line timing promised.
constexpr SimTime kCoalesce = Ms(1);

struct Port {
  std::unique_ptr<PtyPort> pty;
  bool open = false;
  bool dtrLow = false;
  std::string unwritten;
  bool watched = false;  // in the epoll set
  uint32_t events = 0;   // what the set waits for on it
};

// The stop pipe's mark in the epoll set; a port's is its index.
constexpr uint64_t kStopMark = ~uint64_t{0};

short ToPollEvents(uint32_t events) {
  return static_cast<short>(((events & EPOLLIN) ? POLLIN : 0) | ((events & EPOLLHUP) ? POLLHUP : 0) |
                            ((events & EPOLLERR) ? POLLERR : 0));
}

timespec ToTimespec(SimTime t) {
  auto ns = std::max<int64_t>(t.count(), 0);
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

struct Simulator::Impl {
  Config config;
  Transcript transcript;
  CaptureFile capture;
  bool captureFailed = false;
  FILE* timing = nullptr;
  SteadyClock clock;
  // What turns the clock's time into the wall clock's, for the line timing.
  SimTime toWall{};
  std::vector<Port> ports;
  std::unique_ptr<Exchange> exchange;
  int stopPipe[2] = {-1, -1};
  int epoll = -1;
  std::thread thread;
  bool running = false;

  bool Start(std::string& error);
  void Stop();
  void Run();
  void WriteOutputs();
  void ServePort(size_t i, short revents, SimTime now);
  void CheckReopened(SimTime now);
  void CheckDtr(SimTime now);
  void Watch(size_t i, uint32_t events);
  void Unwatch(size_t i);
  int Wait(epoll_event* ready, int capacity, SimTime wake, SimTime now);
  void Capture(const CapturedChunk& chunk);
  bool OpenTiming(std::string& error);
  void Time(const LinePiece& piece);
};

bool Simulator::Impl::Start(std::string& error) {
  error = ValidateConfig(config);
  if (!error.empty()) return false;
  if (!transcript.Open(config.logPath, config.logSink, error)) return false;
  for (const ModemSetup& modem : config.modems) {
    Port port;
    port.pty = PtyPort::Create(modem.path, error);
    if (!port.pty) {
      ports.clear();  // removes the links made so far
      return false;
    }
    transcript.Line("modem " + modem.number + ": " + modem.path + " -> " + port.pty->SlaveName());
    ports.push_back(std::move(port));
  }
  if (!config.capturePath.empty() && !capture.Open(config.capturePath, error)) {
    ports.clear();
    return false;
  }
  if (!config.timingPath.empty() && !OpenTiming(error)) {
    ports.clear();
    return false;
  }
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    ports.clear();
    return false;
  }
  epoll = epoll_create1(EPOLL_CLOEXEC);
  epoll_event stop{EPOLLIN, {}};
  stop.data.u64 = kStopMark;
  if (epoll < 0 || epoll_ctl(epoll, EPOLL_CTL_ADD, stopPipe[0], &stop) != 0) {
    error = std::string("epoll: ") + std::strerror(errno);
    if (epoll >= 0) close(epoll);
    close(stopPipe[0]);
    close(stopPipe[1]);
    ports.clear();
    return false;
  }
  exchange = std::make_unique<Exchange>(config, [this](const std::string& text) { transcript.Line(text); });
  if (!config.capturePath.empty()) exchange->CaptureTo([this](const CapturedChunk& chunk) { Capture(chunk); });
  if (timing) exchange->TimeTo([this](const LinePiece& piece) { Time(piece); });
  running = true;
  thread = std::thread([this] { Run(); });
  return true;
}

void Simulator::Impl::Stop() {
  if (!running) return;
  running = false;
  char byte = 1;
  (void)!write(stopPipe[1], &byte, 1);
  thread.join();
  ports.clear();
  close(epoll);
  close(stopPipe[0]);
  close(stopPipe[1]);
  if (timing) std::fclose(timing);
  timing = nullptr;
  transcript.Line("stopped");
}

// What a program does not read stays with its modem, where it holds the line
// back (flow control), not in an ever longer buffer here.
void Simulator::Impl::WriteOutputs() {
  for (size_t i = 0; i < ports.size(); ++i) {
    Port& port = ports[i];
    if (!port.open) {
      exchange->TakeOutput(i);
      continue;
    }
    port.pty->Write(port.unwritten);
    if (!port.unwritten.empty()) continue;
    port.unwritten = exchange->TakeOutput(i);
    port.pty->Write(port.unwritten);
  }
}

void Simulator::Impl::ServePort(size_t i, short revents, SimTime now) {
  Port& port = ports[i];
  if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
  std::string data;
  if (port.pty->Read(data) == PtyPort::ReadResult::kData) {
    exchange->Input(i, data, now);
    return;  // a hang-up behind the data is seen on the next round
  }
  if (!(revents & (POLLHUP | POLLERR))) return;
  port.open = false;
  port.dtrLow = false;
  port.unwritten.clear();
  port.pty->ResetForNextProgram();
  exchange->PortClosed(i, now);
}

// A capture that cannot be written is said once; the calls go on.
void Simulator::Impl::Capture(const CapturedChunk& chunk) {
  if (capture.Append(chunk) || captureFailed) return;
  captureFailed = true;
  transcript.Line("capture " + config.capturePath + ": write failed; nothing more is captured");
}

bool Simulator::Impl::OpenTiming(std::string& error) {
  timing = std::fopen(config.timingPath.c_str(), "a");
  if (!timing) {
    error = "cannot open line timing " + config.timingPath + ": " + std::strerror(errno);
    return false;
  }
  toWall = std::chrono::duration_cast<SimTime>(std::chrono::system_clock::now().time_since_epoch()) - clock.Now();
  return true;
}

// Flushed line by line, so that a reader sees a call while it runs.
void Simulator::Impl::Time(const LinePiece& piece) {
  std::fputs(FormatLinePiece(piece, toWall).c_str(), timing);
  std::fflush(timing);
}

void Simulator::Impl::CheckReopened(SimTime now) {
  for (size_t i = 0; i < ports.size(); ++i) {
    if (ports[i].open || ports[i].pty->SlaveClosed()) continue;
    ports[i].open = true;
    exchange->PortOpened(i, now);
  }
}

void Simulator::Impl::CheckDtr(SimTime now) {
  for (size_t i = 0; i < ports.size(); ++i) {
    if (!ports[i].open) continue;
    bool low = ports[i].pty->DtrLow();
    if (low == ports[i].dtrLow) continue;
    ports[i].dtrLow = low;
    exchange->DtrChanged(i, low, now);
  }
}

// A closed device's master reports a hang-up on and on: it leaves the set
// until a program opens the device again.
void Simulator::Impl::Watch(size_t i, uint32_t events) {
  Port& port = ports[i];
  if (port.watched && port.events == events) return;
  epoll_event e{events, {}};
  e.data.u64 = i;
  epoll_ctl(epoll, port.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, port.pty->Fd(), &e);
  port.watched = true;
  port.events = events;
}

void Simulator::Impl::Unwatch(size_t i) {
  if (!ports[i].watched) return;
  epoll_ctl(epoll, EPOLL_CTL_DEL, ports[i].pty->Fd(), nullptr);
  ports[i].watched = false;
}

// epoll_pwait2 wakes to the nanosecond; a kernel before 5.11 has only
// epoll_wait's milliseconds, rounded up so that nothing is run early.
int Simulator::Impl::Wait(epoll_event* ready, int capacity, SimTime wake, SimTime now) {
  timespec timeout = ToTimespec(wake - now);
  int n = epoll_pwait2(epoll, ready, capacity, wake == kNever ? nullptr : &timeout, nullptr);
  if (n >= 0 || errno != ENOSYS) return n;
  int ms = wake == kNever ? -1
                          : static_cast<int>(std::min<int64_t>(
                                (std::max<int64_t>((wake - now).count(), 0) + 999999) / 1000000, INT32_MAX));
  return epoll_wait(epoll, ready, capacity, ms);
}

void Simulator::Impl::Run() {
  std::vector<epoll_event> ready(ports.size() + 1);
  SimTime nextReopenCheck{};
  SimTime lastWake{};
  for (;;) {
    SimTime now = clock.Now();
    if (now >= nextReopenCheck) {
      CheckReopened(now);
      CheckDtr(now);
      nextReopenCheck = now + kReopenCheck;
    }
    exchange->RunUntil(now);
    WriteOutputs();

    for (size_t i = 0; i < ports.size(); ++i) {
      if (!ports[i].open) {
        Unwatch(i);
        continue;
      }
      uint32_t events = 0;
      if (exchange->WantsInput(i, now)) events |= EPOLLIN;
      if (!ports[i].unwritten.empty()) events |= EPOLLOUT;
      Watch(i, events);
    }
    SimTime wake = exchange->NextWake(now);
    wake = std::min(wake, nextReopenCheck);
    if (wake != kNever) wake = std::max(wake, lastWake + kCoalesce);
    int n = Wait(ready.data(), static_cast<int>(ready.size()), wake, now);
    if (n < 0 && errno != EINTR) {
      transcript.Line(std::string("epoll failed: ") + std::strerror(errno));
      return;
    }
    now = clock.Now();
    if (n == 0) lastWake = now;
    for (int k = 0; k < n; ++k) {
      if (ready[k].data.u64 == kStopMark) return;
    }
    for (int k = 0; k < n; ++k) ServePort(static_cast<size_t>(ready[k].data.u64), ToPollEvents(ready[k].events), now);
  }
}

Simulator::Simulator(Config config) : impl_(std::make_unique<Impl>()) { impl_->config = std::move(config); }

Simulator::~Simulator() { Stop(); }

bool Simulator::Start(std::string* error) {
  std::string reason;
  if (impl_->running) return true;
  bool ok = impl_->Start(reason);
  if (!ok && error) *error = reason;
  return ok;
}

void Simulator::Stop() { impl_->Stop(); }

}  // namespace modemsim
