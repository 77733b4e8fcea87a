// history: the last calls from the call history, all or one station's,
// as a table or as the history's own JSON lines, the file the last rotation
// left included. It reads only: it works while the program runs and appends.
#include <cstdio>
#include <deque>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "sched/call_history.h"
#include "sched/call_record.h"
#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/terminal_text.h"

namespace brenko {

namespace {

constexpr size_t kLastCalls = 20;

// A history text (UTF-8) as the tool's CP1251.
std::string Cp1251Of(const std::string& utf8) {
  std::string cp;
  return Utf8ToCp1251(utf8, cp) ? cp : "?";
}

std::string TableLine(const std::string& json) {
  auto f = [&](const char* key) { return CallRecordField(json, key); };
  std::string line = f("start") + "  " + (f("direction") == "in" ? "in " : "out") + "  " + Cp1251Of(f("station")) +
                     "  " + f("result") + "  sent " + f("filesSent") + " (" + f("bytesSent") + " bytes), received " +
                     f("filesReceived") + " (" + f("bytesReceived") + " bytes)";
  if (!f("protocol").empty()) line += ", " + f("protocol") + (f("secure") == "true" ? " secure" : "");
  if (!f("cause").empty()) line += ": " + Cp1251Of(f("cause"));
  return line;
}

}  // namespace

int RunHistory(ToolSession& session, const Arguments& args) {
  bool json = false;
  std::string station;
  for (const std::string& a : args) {
    if (a == "--json")
      json = true;
    else if (station.empty())
      station = a;
    else
      return Fail(kExitBadInput, "history takes one station name at most");
  }
  const std::string path = JoinPath(session.dir(), kCallHistoryFileName);
  if (!PathExists(path.c_str()) && !PathExists((path + ".1").c_str())) {
    PrintLine("# no call yet: " + path + " does not exist");
    return kExitOk;
  }
  const std::string wanted = Cp1251ToUtf8(station);
  std::deque<std::string> last;
  for (const std::string& line : ReadCallHistoryLines(session.dir().c_str())) {
    if (line.empty() || line.front() != '{') continue;
    if (!station.empty() && CallRecordField(line, "station") != wanted) continue;
    last.push_back(line);
    if (last.size() > kLastCalls) last.pop_front();
  }
  for (const std::string& line : last) {
    if (json)
      std::printf("%s\n", line.c_str());
    else
      PrintLine(TableLine(line));
  }
  return kExitOk;
}

}  // namespace brenko
