// The headless program's front end: status entries on standard output;
// message boxes and the journal's lines on standard error, with their "<N>"
// level only when standard error is the journal; both in UTF-8.
#pragma once
#include <cstdint>
#include <string>

#include "sched/front_end.h"

namespace brenko {

class ConsoleFrontEnd : public FrontEnd {
 public:
  // `toJournal`: standard error goes to the journal, which reads the level
  // from the prefix; anywhere else the prefix is noise.
  explicit ConsoleFrontEnd(bool toJournal = false) : toJournal_(toJournal) {}
  void StatusChanged(const char* panelText, const char* entry) override;
  void CallerConnected() override;
  void ErrorBox(const char* text, const char* caption, bool errorIcon) override;
  void Journal(JournalLevel level, const std::string& cp1251) override;
  void TransferProgressed(const TransferProgress& progress) override;
  void DialAttemptFailed(const std::string& result, int32_t attempt) override;

  // A long transfer's progress line comes at most this often.
  static constexpr uint64_t kProgressEveryMs = 5000;

 private:
  bool toJournal_;
  // The file whose progress was told last, and when (its elapsed time).
  std::string progressName_;
  uint64_t progressToldMs_ = 0;
};

// The progress line of `p`: "receiving f.zip: 45% (460800 of 1024000
// bytes), 3200 B/s, about 3 min left"; no rate before a second of data.
std::string ProgressLine(const TransferProgress& p);

// A message box's text as a journal line: the program's own Russian words
// in English, the rest (a system's reason) as it is.
std::string BoxJournalText(const std::string& cp1251Text);

}  // namespace brenko
