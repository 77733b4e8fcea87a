// libFuzzer target: arbitrary bytes from the line to the answering side,
// through the identification and the reception of files. The input is a
// script of port reads: a control byte per read (0: nothing arrives,
// 0x80 and above: all the bytes asked for, otherwise that many bytes),
// followed by the bytes it delivers. Files land in a scratch inbox that is
// emptied after every input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "link/modem_link.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;

class ScriptPort : public SerialPort {
 public:
  ScriptPort(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  void Configure(const SerialParams&) override {}
  CommTimeouts GetTimeouts() override { return {}; }
  void SetTimeouts(const CommTimeouts&) override {}
  int Read(uint8_t* buf, int n) override {
    if (pos_ >= size_) return 0;
    uint8_t control = data_[pos_++];
    size_t want = control >= 0x80 ? size_t(n) : std::min<size_t>(control, size_t(n));
    size_t got = std::min(want, size_ - pos_);
    std::memcpy(buf, data_ + pos_, got);
    pos_ += got;
    return int(got);
  }
  int Write(const uint8_t*, int n) override { return n; }
  bool Flush() override { return true; }
  // The input is the fuzzer's: all of it is read, none dropped.
  void DiscardInput() override {}

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class NoClock : public Clock {
 public:
  void SleepMs(uint32_t) override {}
  uint64_t TickMs() override { return 0; }
  LocalTime Now() override { return {}; }
};

class FuzzLink : public ModemLink {
 public:
  explicit FuzzLink(Clock& c) : ModemLink(c) {}
  bool HangUp() override { return true; }
  void LogLine(const char* text) override { lastLog = text; }
  std::string lastLog;
};

// The inbox sits alone in a directory of its own, so that anything stored
// beside it shows.
fs::path Inbox() {
  static fs::path dir = [] {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("brenko-fuzz-" + std::to_string(::getpid())) / "inbox";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NoClock clock;
  FuzzLink link(clock);
  link.AttachPort(std::make_unique<ScriptPort>(data, size));

  StationRecord stations[2] = {};
  std::strcpy(stations[0].login, "l");
  std::strcpy(stations[0].password, "p");
  std::snprintf(stations[0].inboxDir, sizeof stations[0].inboxDir, "%s", Inbox().c_str());
  std::memset(stations[1].login, 'x', sizeof stations[1].login);  // a record without its NUL
  int32_t index = -1;
  if (link.VerifyCaller(stations, 2, index)) link.ReceiveFiles(stations[index].inboxDir);

  // Whatever arrived, nothing may be stored outside the inbox, whose own
  // files are then cleared for the next input.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Inbox().parent_path(), ec))
    if (e.path() != Inbox()) {
      std::fprintf(stderr, "stored outside the inbox: %s\n", e.path().c_str());
      std::abort();
    }
  for (const auto& e : fs::directory_iterator(Inbox(), ec)) fs::remove_all(e.path(), ec);
  return 0;
}
