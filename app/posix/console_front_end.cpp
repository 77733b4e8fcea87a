#include "app/posix/console_front_end.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/text.h"

namespace brenko {

namespace {

std::mutex outputMutex;

void PrintLine(FILE* stream, const std::string& cp1251) {
  std::lock_guard<std::mutex> lock(outputMutex);
  std::string line = Cp1251ToUtf8(cp1251);
  std::fprintf(stream, "%s\n", line.c_str());
  std::fflush(stream);
}

}  // namespace

void ConsoleFrontEnd::StatusChanged(const char*, const char* entry) { PrintLine(stdout, entry); }

void ConsoleFrontEnd::CallerConnected() {}

void ConsoleFrontEnd::ErrorBox(const char* text, const char* caption, bool) {
  Journal(JournalLevel::Error, std::string(caption) + ": " + text);
}

void ConsoleFrontEnd::Journal(JournalLevel level, const std::string& cp1251) {
  PrintLine(stderr, "<" + std::to_string(int(level)) + ">" + cp1251);
}

void ConsoleFrontEnd::DialAttemptFailed(const std::string& result, int32_t attempt) {
  Journal(JournalLevel::Warning, "dial attempt " + std::to_string(attempt) + ": " +
                                     (result.empty() ? std::string("no answer from the modem") : result));
}

// Worker threads only: one call at a time sends or receives.
void ConsoleFrontEnd::TransferProgressed(const TransferProgress& p) {
  const bool first = p.name != progressName_ || p.elapsedMs < progressToldMs_;
  const bool last = p.done >= p.size;
  if (!first && !last && p.elapsedMs - progressToldMs_ < kProgressEveryMs) return;
  progressName_ = p.name;
  progressToldMs_ = p.elapsedMs;
  Journal(JournalLevel::Info, ProgressLine(p));
}

std::string ProgressLine(const TransferProgress& p) {
  std::string line = std::string(p.receiving ? "receiving " : "sending ") + p.name + ": ";
  const int64_t percent = p.size > 0 ? p.done * 100 / p.size : 100;
  line += std::to_string(percent) + "% (" + std::to_string(p.done) + " of " + std::to_string(p.size) + " bytes)";
  const int64_t moved = p.done - p.resumedAt;
  if (p.elapsedMs < 1000 || moved <= 0) return line;
  const int64_t rate = moved * 1000 / int64_t(p.elapsedMs);
  line += ", " + std::to_string(rate) + " B/s";
  if (p.done >= p.size || rate == 0) return line;
  const int64_t seconds = (p.size - p.done + rate - 1) / rate;
  line += seconds < 90 ? ", about " + std::to_string(seconds) + " s left"
                       : ", about " + std::to_string((seconds + 30) / 60) + " min left";
  return line;
}

void ConsoleFrontEnd::InboxAlertChanged(bool on, int station) {
  PrintLine(stdout, on ? "[inbox] files waiting in the inbox of station " + std::to_string(station)
                       : std::string("[inbox] inboxes empty"));
}

}  // namespace brenko
