// Time-stamped transcript lines.
#include "tools/modemsim/transcript.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace modemsim {
namespace {

// Wall-clock time to the millisecond, to line up with the programs' own logs.
std::string Stamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps only the part below one second: 1700000000123 ms since the epoch gives
  // 123.
  int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local {};
  localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, ms);
  return text;
}

}  // namespace

bool Transcript::Open(const std::string& path, std::function<void(const std::string&)> sink,
                      std::string& error) {
  // A repeated call first drops the earlier target; stderr is never closed here because ownsFile_
  // stays false for it.
  if (ownsFile_) std::fclose(file_);
  file_ = nullptr;
  ownsFile_ = false;
  sink_ = nullptr;
  if (sink) {
    sink_ = std::move(sink);
    return true;
  }
  if (path.empty()) {
    file_ = stderr;
    return true;
  }
  // Append mode keeps the lines of earlier runs.
  file_ = std::fopen(path.c_str(), "a");
  if (!file_) {
    error = "cannot open log " + path + ": " + std::strerror(errno);
    return false;
  }
  ownsFile_ = true;
  return true;
}

Transcript::~Transcript() {
  if (ownsFile_) std::fclose(file_);
}

void Transcript::Line(const std::string& text) {
  // Held through the whole write so lines from different threads don't mix; a sink that calls Line
  // on the same transcript would therefore deadlock.
  std::lock_guard<std::mutex> lock(mutex_);
  if (sink_) {
    // The sink gets the bare text, without time stamp or newline.
    sink_(text);
  } else if (file_) {
    std::fprintf(file_, "%s %s\n", Stamp().c_str(), text.c_str());
    // Flushing per line lets a reader follow the log while the simulator runs.
    std::fflush(file_);
  }
}

}  // namespace modemsim
