#include "sched/call_history.h"

#include <memory>
#include <string>

#include "platform/files.h"

namespace brenko {

namespace {

// Shared for reading, so the program may append meanwhile.
std::string ReadShared(const std::string& path) {
  std::string all;
  std::unique_ptr<FileHandle> file = OpenFile(path.c_str(), FileOpen::ReadExisting, FileShare::Read);
  if (!file) return all;
  char buf[65536];
  for (int n; (n = file->Read(buf, int(sizeof buf))) > 0;) all.append(buf, size_t(n));
  return all;
}

void AddLines(const std::string& text, std::vector<std::string>& lines) {
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
}

}  // namespace

bool AppendCallRecord(const char* programDir, const CallRecord& record) {
  // Without a program directory (a test's bare configuration) no history is kept.
  if (!programDir || !*programDir) return true;
  return AppendToFile(JoinPath(programDir, kCallHistoryFileName).c_str(), CallRecordJson(record) + "\n");
}

std::vector<std::string> ReadCallHistoryLines(const char* programDir) {
  std::vector<std::string> lines;
  if (!programDir || !*programDir) return lines;
  const std::string path = JoinPath(programDir, kCallHistoryFileName);
  AddLines(ReadShared(path + ".1"), lines);
  AddLines(ReadShared(path), lines);
  return lines;
}

std::vector<CallRecord> ReadCallRecords(const char* programDir) {
  std::vector<CallRecord> records;
  for (const std::string& line : ReadCallHistoryLines(programDir))
    if (CallRecord record; ParseCallRecord(line, record)) records.push_back(record);
  return records;
}

}  // namespace brenko
