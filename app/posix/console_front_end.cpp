#include "app/posix/console_front_end.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/text.h"
#include "sched/journal_text.h"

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

// The journal gets the box's text alone: its caption ("Error") says no more
// than the line's level.
void ConsoleFrontEnd::ErrorBox(const char* text, const char* caption, bool) {
  (void)caption;
  Journal(JournalLevel::Error, BoxJournalText(text));
}

void ConsoleFrontEnd::Journal(JournalLevel level, const std::string& cp1251) {
  PrintLine(stderr, toJournal_ ? "<" + std::to_string(int(level)) + ">" + cp1251 : cp1251);
}

void ConsoleFrontEnd::DialAttemptFailed(const std::string& result, int32_t attempt) {
  Journal(JournalLevel::Warning, "dial attempt " + std::to_string(attempt) + ": " + DialResultText(result));
}

std::string BoxJournalText(const std::string& cp1251Text) {
  static const struct {
    const char* russian;
    const char* english;
  } kWords[] = {
      {"Ошибка работы с файлом настроек", "config.bin cannot be read or written"},
  };
  std::string text = cp1251Text;
  for (const auto& w : kWords)
    if (text.rfind(w.russian, 0) == 0) text = w.english + text.substr(std::string(w.russian).size());
  // A reason on a line of its own follows on the same journal line.
  for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, ": ");
  return text;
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

}  // namespace brenko
