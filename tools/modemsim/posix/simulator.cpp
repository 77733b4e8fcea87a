// The real-time loop: the exchange on pseudo-terminals. One thread waits in
// ppoll for program input, room to write, or the exchange's next event; a
// closed device is looked at again every 50 ms, since its master reports a
// hang-up without pause for as long as nobody holds it open, and so is an
// open one's DTR, which no poll reports.
#include <fcntl.h>
#include <poll.h>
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
};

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
  std::thread thread;
  bool running = false;

  bool Start(std::string& error);
  void Stop();
  void Run();
  void WriteOutputs();
  void ServePort(size_t i, short revents, SimTime now);
  void CheckReopened(SimTime now);
  void CheckDtr(SimTime now);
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

void Simulator::Impl::Run() {
  std::vector<pollfd> fds;
  std::vector<size_t> which;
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

    fds.assign(1, pollfd{stopPipe[0], POLLIN, 0});
    which.clear();
    for (size_t i = 0; i < ports.size(); ++i) {
      if (!ports[i].open) continue;
      short events = 0;
      if (exchange->WantsInput(i, now)) events |= POLLIN;
      if (!ports[i].unwritten.empty()) events |= POLLOUT;
      fds.push_back(pollfd{ports[i].pty->Fd(), events, 0});
      which.push_back(i);
    }
    SimTime wake = exchange->NextWake(now);
    wake = std::min(wake, nextReopenCheck);
    if (wake != kNever) wake = std::max(wake, lastWake + kCoalesce);
    timespec timeout = ToTimespec(wake - now);
    int ready = ppoll(fds.data(), fds.size(), wake == kNever ? nullptr : &timeout, nullptr);
    if (ready < 0 && errno != EINTR) {
      transcript.Line(std::string("ppoll failed: ") + std::strerror(errno));
      return;
    }
    if (fds[0].revents) return;
    now = clock.Now();
    if (ready == 0) lastWake = now;
    for (size_t k = 1; k < fds.size(); ++k) ServePort(which[k - 1], fds[k].revents, now);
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
