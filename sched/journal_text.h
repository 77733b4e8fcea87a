// The journal's words for what the link reports: an administrator reads
// them to learn why a call failed, so each names the cause and, where one
// helps, what to do. CP1251 like every text of the program, English.
#pragma once
#include <cstdint>
#include <string>

#include "link/call/transfer_progress.h"
#include "sched/front_end.h"

namespace brenko {

struct JournalLine {
  JournalLevel level;
  std::string text;
};

// "1 station", "2 stations".
std::string Counted(int64_t n, const std::string& one, const std::string& many);

// What the modem's last reply to a dial means: "busy (BUSY)", "no answer
// (NO ANSWER)"; a dial still ringing when given up was not answered either.
std::string DialResultText(const std::string& result);

// Why an identification failed. `calling`: we called `station`; answering,
// `station` is the caller's station found by the login it sent (empty when
// none has it) and `login` that login.
std::string RefusalText(Refusal why, bool calling, const std::string& station, const std::string& login);

// How a file from `station` ended, with the inbox it was meant for.
JournalLine ReceiveEndLine(const ReceiveReport& report, const std::string& station, const std::string& inboxDir);

}  // namespace brenko
