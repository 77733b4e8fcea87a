#include "sched/call_history.h"

#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"

namespace brenko {

namespace {

// Each ended line of the file, read shared (the program may append
// meanwhile) and a piece at a time, so a month's history is never held
// whole beside what is made of it.
void ForEachLine(const std::string& path, const std::function<void(const std::string&)>& take) {
  std::unique_ptr<FileHandle> file = OpenFile(path.c_str(), FileOpen::ReadExisting, FileShare::Read);
  if (!file) return;
  std::string pending;
  char buf[65536];
  for (int n; (n = file->Read(buf, int(sizeof buf))) > 0;) {
    pending.append(buf, size_t(n));
    size_t at = 0;
    for (size_t end; (end = pending.find('\n', at)) != std::string::npos; at = end + 1)
      take(pending.substr(at, end - at));
    pending.erase(0, at);
  }
}

// The rotated file's lines, then the current one's.
void ForEachHistoryLine(const char* programDir, const std::function<void(const std::string&)>& take) {
  if (!programDir || !*programDir) return;
  const std::string path = JoinPath(programDir, kCallHistoryFileName);
  ForEachLine(path + ".1", take);
  ForEachLine(path, take);
}

}  // namespace

bool AppendCallRecord(const char* programDir, const CallRecord& record) {
  // Without a program directory (a test's bare configuration) no history is kept.
  if (!programDir || !*programDir) return true;
  return AppendToFile(JoinPath(programDir, kCallHistoryFileName).c_str(), CallRecordJson(record) + "\n");
}

std::vector<std::string> ReadCallHistoryLines(const char* programDir) {
  std::vector<std::string> lines;
  ForEachHistoryLine(programDir, [&lines](const std::string& line) { lines.push_back(line); });
  return lines;
}

std::vector<CallRecord> ReadCallRecords(const char* programDir) {
  std::vector<CallRecord> records;
  ForEachHistoryLine(programDir, [&records](const std::string& line) {
    if (CallRecord record; ParseCallRecord(line, record)) records.push_back(std::move(record));
  });
  return records;
}

}  // namespace brenko
