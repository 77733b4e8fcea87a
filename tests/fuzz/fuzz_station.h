// What the receiving side's fuzz targets share: a port that plays the input
// as a script of reads, a clock that moves only while nothing arrives, the
// answering link, and the scratch inbox checked after every input.
//
// The script: a control byte per read (0: nothing arrives, 0x80 and above:
// all the bytes asked for, otherwise that many bytes), followed by the
// bytes it delivers.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "link/modem_link.h"
#include "tests/support/fake_clocks.h"

namespace fuzz {

using namespace brenko;
namespace fs = std::filesystem;

// Time passes only in reads that get nothing, by what the reader said it
// would wait, and by a minute each once the script is spent: every wait for
// the caller ends within a few reads.
class ScriptPort : public SerialPort {
 public:
  ScriptPort(const uint8_t* data, size_t size, SteppedClock& clock) : data_(data), size_(size), clock_(clock) {}
  void Configure(const SerialParams&) override {}
  CommTimeouts GetTimeouts() override { return timeouts_; }
  void SetTimeouts(const CommTimeouts& t) override { timeouts_ = t; }
  int Read(uint8_t* buf, int n) override {
    if (pos_ >= size_) {
      clock_.Advance(60'000);
      return 0;
    }
    uint8_t control = data_[pos_++];
    size_t want = control >= 0x80 ? size_t(n) : std::min<size_t>(control, size_t(n));
    size_t got = std::min(want, size_ - pos_);
    std::memcpy(buf, data_ + pos_, got);
    if (record) record->insert(record->end(), data_ + pos_, data_ + pos_ + got);
    pos_ += got;
    if (got == 0) clock_.Advance(std::max<uint32_t>(timeouts_.readTotalConstant, 1));
    return int(got);
  }
  int Write(const uint8_t*, int n) override { return n; }
  bool Flush() override { return true; }
  // The input is the fuzzer's: all of it is read, none dropped.
  void DiscardInput() override {}
  std::vector<uint8_t>* record = nullptr;  // gets every byte read, in order

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  SteppedClock& clock_;
  CommTimeouts timeouts_{};
};

class FuzzLink : public ModemLink {
 public:
  explicit FuzzLink(Clock& c) : ModemLink(c) {}
  bool HangUp() override { return true; }
  void LogLine(const char* text) override {
    if (onLog) onLog(text);
  }
  std::function<void(const char*)> onLog;
};

// The inbox sits three levels down in a directory of its own, so that
// anything stored beside it or a few levels above it shows.
inline fs::path FuzzRoot() {
  static fs::path dir = [] {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("brenko-fuzz-" + std::to_string(::getpid()));
  }();
  return dir;
}
inline fs::path Inbox() {
  static fs::path dir = [] {
    fs::path d = FuzzRoot() / "a" / "b" / "inbox";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The station the hostile caller claims to be: login "l", password "p".
struct Stations {
  Stations() {
    std::strcpy(records[0].login, "l");
    std::strcpy(records[0].password, "p");
    std::snprintf(records[0].inboxDir, sizeof records[0].inboxDir, "%s", Inbox().c_str());
    std::memset(records[1].login, 'x', sizeof records[1].login);  // a record without its NUL
  }
  StationRecord records[2] = {};
};

[[noreturn]] inline void Fault(const char* what, const fs::path& p) {
  std::fprintf(stderr, "%s: %s\n", what, p.c_str());
  std::abort();
}

// Whatever arrived, nothing may be stored outside the inbox. `check` sees
// each file the inbox holds before the inbox is cleared for the next input.
inline void CheckAndClearInbox(const std::function<void(const fs::directory_entry&)>& check = {}) {
  std::error_code ec;
  const fs::path inbox = Inbox();
  for (auto it = fs::recursive_directory_iterator(FuzzRoot(), ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    if (p == inbox) {
      it.disable_recursion_pending();
      continue;
    }
    if (p != inbox.parent_path() && p != inbox.parent_path().parent_path())
      Fault("stored outside the inbox", p);
  }
  for (const auto& e : fs::directory_iterator(Inbox(), ec)) {
    if (check) check(e);
    fs::remove_all(e.path(), ec);
  }
}

}  // namespace fuzz
