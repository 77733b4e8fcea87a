#include "sched/call_history.h"

#include <string>

#include "platform/files.h"

namespace brenko {

bool AppendCallRecord(const char* programDir, const CallRecord& record) {
  // Without a program directory (a test's bare configuration) no history is kept.
  if (!programDir || !*programDir) return true;
  return AppendToFile(JoinPath(programDir, kCallHistoryFileName).c_str(), CallRecordJson(record) + "\n");
}

}  // namespace brenko
