// The call history beside config.bin: one line of JSON per call, appended
// whole, so that a reader never meets half a call and a rotation (the file
// renamed away) only starts a new file.
#pragma once
#include "sched/call_record.h"

namespace brenko {

inline constexpr char kCallHistoryFileName[] = "calls.jsonl";

// False when the file cannot be written.
bool AppendCallRecord(const char* programDir, const CallRecord& record);

}  // namespace brenko
