// The call history beside config.bin: one line of JSON per call, appended
// whole, so that a reader never meets half a call and a rotation (the file
// renamed away) only starts a new file.
#pragma once
#include <string>
#include <vector>

#include "sched/call_record.h"

namespace brenko {

inline constexpr char kCallHistoryFileName[] = "calls.jsonl";

// False when the file cannot be written.
bool AppendCallRecord(const char* programDir, const CallRecord& record);

// The history's lines as they stand, oldest first: those of the file the
// last rotation left beside it (calls.jsonl.1), then the current file's. A
// last line not yet ended (still being appended) is left out; a missing or
// unreadable file holds none.
std::vector<std::string> ReadCallHistoryLines(const char* programDir);

// The calls of the history, oldest first: those of the file the last
// rotation left beside it (calls.jsonl.1) and then the current file's. A
// damaged line is passed over, and so is a last line not yet ended (still
// being appended); a missing or unreadable file holds no calls.
std::vector<CallRecord> ReadCallRecords(const char* programDir);

}  // namespace brenko
