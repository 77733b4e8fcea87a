/*
 * Writes the program state as hand-built JSON and reads it back by finding known keys line by
 * line, not by parsing JSON in general. StatusFileText and ParseStatusFile are therefore a pair:
 * line breaks, key names and the first key of each object must agree on both sides. LoadStatusFile
 * and SaveStatusFile add the file work around them. Texts are CP1251 in memory and are converted
 * from UTF-8 on reading.
 */
#include "sched/status_file.h"

#include <cstdio>
#include <memory>

#include "config/busy_patience.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sched/time_count.h"

namespace brenko {

namespace {

std::string Field(const char* name, const std::string& json) { return std::string("\"") + name + "\":" + json; }
std::string Number(const char* name, int64_t n) { return Field(name, std::to_string(n)); }
std::string Flag(const char* name, bool on) { return Field(name, on ? "true" : "false"); }
// An unset time is written as an empty string. StationOf takes `attempted`, `succeeded` and
// `waiting` from whether the time parses, so they have no fields of their own.
std::string Time(const char* name, bool set, const LocalTime& t) {
  return Field(name, set ? "\"" + IsoTime(t) + "\"" : "\"\"");
}

std::string CallsJson(const std::map<std::string, int64_t>& calls) {
  std::string json = "{";
  for (const auto& [result, n] : calls)
    json += (json.size() > 1 ? "," : "") + JsonString(result) + ":" + std::to_string(n);
  return json + "}";
}

// "2027-01-02", or "" for none.
std::string DateText(bool set, const LocalTime& t) {
  if (!set) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  return text;
}

// The length is checked first, so the empty text that DateText writes for no day is refused and
// `t` stays as it was.
bool ParseDate(const std::string& text, LocalTime& t) {
  return text.size() == 10 && std::sscanf(text.c_str(), "%4d-%2d-%2d", &t.year, &t.month, &t.day) == 3;
}

std::string PacingFields(const PacingView& p) {
  // The day is written only when failures are counted or a stop reason is set; otherwise pacingDay
  // is empty.
  const bool set = p.failures > 0 || !p.stoppedWhy.empty();
  return Number("failuresInWindow", p.failures) + "," + Time("retryAt", p.waiting, p.retryAt) + "," +
         Field("stoppedWhy", JsonString(p.stoppedWhy)) + "," + Field("pacingDay", "\"" + DateText(set, p.day) + "\"");
}

// `number` must stay the first field, because ParseStatusFile knows a station's line by it, and
// the object must stay on one line. A field added here comes back after a restart only if
// StationOf reads it too.
std::string StationLine(const StationState& s) {
  const StationStatus& st = s.status;
  return "{" + Number("number", st.number) + "," + Field("name", JsonString(st.name)) + "," +
         Time("trackedSince", true, s.trackedSince) + "," + Time("lastAttempt", st.attempted, st.lastAttempt) + "," +
         Time("lastSuccess", st.succeeded, st.lastSuccess) + "," + Field("lastResult", JsonString(st.lastResult)) +
         "," + Field("lastCause", JsonString(st.lastCause)) + "," +
         Number("consecutiveFailures", st.consecutiveFailures) + "," + Flag("answerOnly", st.answerOnly) + "," +
         Field("nextWindow", JsonString(st.nextWindow)) + "," + Number("outboxFiles", st.outbox.files) + "," +
         Number("outboxBytes", st.outbox.bytes) + "," + Number("outboxOldestSeconds", st.outbox.oldestAgeSeconds) +
         "," + Number("inboxFiles", st.inbox.files) + "," + Number("inboxBytes", st.inbox.bytes) + "," +
         Number("inboxOldestSeconds", st.inbox.oldestAgeSeconds) + "," + Flag("overdue", st.overdue) + "," +
         PacingFields(st.pacing) + "," + Field("calls", CallsJson(s.callsByResult)) + "," +
         Flag("overdueTold", s.overdueTold) + "," +
         Flag("outboxAgeTold", s.outboxAgeTold) + "," + Flag("inboxAgeTold", s.inboxAgeTold) + "}";
}

// Text that does not convert becomes "?" and the rest of the record is still used. A station whose
// name is lost this way no longer matches the table, so FollowTable starts it afresh.
std::string Cp1251Of(const std::string& utf8) {
  std::string cp;
  return Utf8ToCp1251(utf8, cp) ? cp : "?";
}

// Empty text, or text with anything but digits and minus signs, reads as 0 instead of failing the
// load.
int64_t NumberOf(const std::string& line, const char* key) {
  const std::string text = CallRecordField(line, key);
  if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) return 0;
  return std::stoll(text);
}

// "calls":{"done":3,"no connection":1}: the results are the call history's
// own words, which hold no quote, comma or brace.
std::map<std::string, int64_t> CallsOf(const std::string& line) {
  std::map<std::string, int64_t> calls;
  const std::string tag = "\"calls\":{";
  size_t at = line.find(tag);
  if (at == std::string::npos) return calls;
  const size_t end = line.find('}', at);
  for (at += tag.size(); at < end;) {
    const size_t keyEnd = line.find("\":", at + 1);
    // After the last entry the next comma lies beyond the brace or nowhere, so the smaller
    // position is the brace; `at` then passes `end` and the loop stops. In the example above, the
    // count of "done" ends at the comma and that of "no connection" at the brace.
    const size_t next = std::min(line.find(',', keyEnd), end);
    // An entry without an opening quote, or whose key runs past the brace, ends the reading;
    // entries already read are kept.
    if (line[at] != '"' || keyEnd >= end) break;
    const std::string count = line.substr(keyEnd + 2, next - keyEnd - 2);
    if (!count.empty() && count.find_first_not_of("0123456789") == std::string::npos)
      calls[line.substr(at + 1, keyEnd - at - 1)] = std::stoll(count);
    at = next + 1;
  }
  return calls;
}

StationState StationOf(const std::string& line) {
  StationState s;
  StationStatus& st = s.status;
  auto text = [&](const char* key) { return Cp1251Of(CallRecordField(line, key)); };
  auto flag = [&](const char* key) { return CallRecordField(line, key) == "true"; };
  st.number = int(NumberOf(line, "number"));
  st.name = text("name");
  ParseIsoTime(CallRecordField(line, "trackedSince"), s.trackedSince);
  st.attempted = ParseIsoTime(CallRecordField(line, "lastAttempt"), st.lastAttempt);
  st.succeeded = ParseIsoTime(CallRecordField(line, "lastSuccess"), st.lastSuccess);
  st.lastResult = text("lastResult");
  st.lastCause = text("lastCause");
  st.consecutiveFailures = int(NumberOf(line, "consecutiveFailures"));
  st.answerOnly = flag("answerOnly");
  st.nextWindow = text("nextWindow");
  st.outbox = {int(NumberOf(line, "outboxFiles")), NumberOf(line, "outboxBytes"),
               NumberOf(line, "outboxOldestSeconds")};
  st.inbox = {int(NumberOf(line, "inboxFiles")), NumberOf(line, "inboxBytes"), NumberOf(line, "inboxOldestSeconds")};
  st.overdue = flag("overdue");
  st.pacing.failures = int(NumberOf(line, "failuresInWindow"));
  st.pacing.waiting = ParseIsoTime(CallRecordField(line, "retryAt"), st.pacing.retryAt);
  st.pacing.stoppedWhy = text("stoppedWhy");
  ParseDate(CallRecordField(line, "pacingDay"), st.pacing.day);
  s.callsByResult = CallsOf(line);
  s.overdueTold = flag("overdueTold");
  s.outboxAgeTold = flag("outboxAgeTold");
  s.inboxAgeTold = flag("inboxAgeTold");
  return s;
}

std::string StatusPath(const char* programDir) { return JoinPath(programDir, kStatusFileName); }

}  // namespace

std::string StatusFileText(const ProgramState& state, const LocalTime& written) {
  std::string text = "{\"written\":\"" + IsoTime(written) + "\",\"stations\":[\n";
  for (size_t i = 0; i < state.stations.size(); ++i)
    text += StationLine(state.stations[i]) + (i + 1 < state.stations.size() ? ",\n" : "\n");
  text += "],\"lines\":[\n";
  // Counts down the entries left, since a map gives no index: the last one must have no comma
  // after it in JSON.
  size_t left = state.lineBusyMs.size();
  for (const auto& [line, ms] : state.lineBusyMs)
    text += "{" + Number("line", line) + "," + Number("busyMs", int64_t(ms)) + "}" + (--left ? ",\n" : "\n");
  return text + "]}\n";
}

bool ParseStatusFile(const std::string& text, ProgramState& state) {
  // Only the opening is checked: a text that starts right but has no station lines is accepted as
  // an empty state.
  if (text.rfind("{\"written\":", 0) != 0) return false;
  ProgramState read;
  // Lines of neither kind, such as the heading and closing brackets, are passed over. A line
  // counts only when a newline ends it, and StatusFileText writes one after each.
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    if (line.rfind("{\"number\":", 0) == 0) read.stations.push_back(StationOf(line));
    if (line.rfind("{\"line\":", 0) == 0) read.lineBusyMs[int(NumberOf(line, "line"))] = NumberOf(line, "busyMs");
  }
  state = std::move(read);
  return true;
}

StatusLoad LoadStatusFile(const char* programDir, ProgramState& state, std::string* whole) {
  state = {};
  const std::string path = StatusPath(programDir);
  // Told apart from a failed open, because a first run has no file yet and StatusKeeper warns only
  // of Unreadable.
  if (!PathExists(path.c_str())) return StatusLoad::Missing;
  std::unique_ptr<FileHandle> file =
      OpenFile(path.c_str(), FileOpen::ReadExisting, FileShare::Read, false, kConfigBusyPatienceMs);
  if (!file) return StatusLoad::Unreadable;
  std::string text;
  char buf[65536];
  // Read gives 0 at the end of the file and a negative number on failure; a partly read text is
  // dropped, not parsed.
  for (int n; (n = file->Read(buf, int(sizeof buf))) != 0;) {
    if (n < 0) return StatusLoad::Unreadable;
    text.append(buf, size_t(n));
  }
  if (!ParseStatusFile(text, state)) return StatusLoad::Unreadable;
  if (whole) *whole = std::move(text);
  return StatusLoad::Read;
}

bool SaveStatusFile(const char* programDir, const ProgramState& state, const LocalTime& written) {
  const std::string text = StatusFileText(state, written);
  return ReplaceFileContent(StatusPath(programDir).c_str(), text.data(), int64_t(text.size()), kConfigBusyPatienceMs);
}

}  // namespace brenko
