// status: the far stations' state as the running program last wrote it
// (status.json beside config.bin), as a table or as the file itself. It only
// reads: it works while the program runs. Without the file, the queues are
// counted here, and only they are shown.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sched/queue_count.h"
#include "sched/status_file.h"
#include "sched/time_count.h"
#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/terminal_text.h"

namespace brenko {

namespace {

std::string ShortTime(const LocalTime& t) {
  std::string iso = IsoTime(t);
  iso[10] = ' ';
  return iso.substr(0, 16);
}

std::string AgeText(int64_t seconds) {
  if (seconds < 60) return std::to_string(seconds) + "s";
  if (seconds < 3600) return std::to_string(seconds / 60) + "m";
  if (seconds < 86400) return std::to_string(seconds / 3600) + "h" + std::to_string(seconds % 3600 / 60) + "m";
  return std::to_string(seconds / 86400) + "d" + std::to_string(seconds % 86400 / 3600) + "h";
}

std::string QueueText(const FileQueue& q) {
  if (q.files == 0) return "0";
  return std::to_string(q.files) + " (" + std::to_string(q.bytes) + " B, oldest " + AgeText(q.oldestAgeSeconds) + ")";
}

bool SameDay(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// A refusal stops the calls for the day it came on only.
bool Stopped(const StationStatus& s, const LocalTime& now) {
  return !s.pacing.stoppedWhy.empty() && SameDay(s.pacing.day, now);
}

std::string StateWord(const StationStatus& s, const LocalTime& now) {
  if (Stopped(s, now)) return "STOPPED";
  if (s.overdue) return "OVERDUE";
  if (s.consecutiveFailures > 0) return "failing";
  return s.succeeded ? "ok" : "no call";
}

std::string LastCall(const StationStatus& s) {
  if (!s.attempted) return "-";
  std::string text = ShortTime(s.lastAttempt) + " " + s.lastResult;
  return s.lastCause.empty() ? text : text + ": " + s.lastCause;
}

// When the program calls the station next, as far as its failures decide.
std::string NextCall(const StationStatus& s, const LocalTime& now) {
  if (Stopped(s, now)) return "next window (refused: " + s.pacing.stoppedWhy + ")";
  if (s.pacing.waiting && UnixSeconds(s.pacing.retryAt) > UnixSeconds(now)) return ShortTime(s.pacing.retryAt);
  return "-";
}

using Row = std::vector<std::string>;

Row RowOf(const StationStatus& s, bool counted, const LocalTime& now) {
  if (counted) return {std::to_string(s.number), s.name, QueueText(s.outbox), QueueText(s.inbox)};
  return {std::to_string(s.number),
          s.name,
          StateWord(s, now),
          s.succeeded ? ShortTime(s.lastSuccess) : "never",
          std::to_string(s.consecutiveFailures),
          s.answerOnly ? "answer only" : s.nextWindow,
          QueueText(s.outbox),
          QueueText(s.inbox),
          NextCall(s, now),
          LastCall(s)};
}

// Columns as wide as their widest cell (CP1251: a byte a character); the
// last one, the longest, is left as it is.
void PrintTable(const std::vector<Row>& rows) {
  std::vector<size_t> width(rows[0].size(), 0);
  for (const Row& r : rows)
    for (size_t i = 0; i + 1 < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
  for (const Row& r : rows) {
    std::string line;
    for (size_t i = 0; i < r.size(); ++i)
      line += i + 1 < r.size() ? r[i] + std::string(width[i] - r[i].size() + 2, ' ') : r[i];
    PrintLine(line);
  }
}

void PrintStations(const ProgramState& state, bool counted) {
  const LocalTime now = SystemClock().Now();
  std::vector<Row> rows;
  if (counted)
    rows.push_back({"No", "Station", "Outbox", "Inbox"});
  else
    rows.push_back({"No", "Station", "State", "Last success", "Failures", "Next window", "Outbox", "Inbox",
                    "Next call", "Last call"});
  for (const StationState& s : state.stations) rows.push_back(RowOf(s.status, counted, now));
  PrintTable(rows);
}

// The queues of the stations in config.bin, counted now.
bool CountQueues(ToolSession& session, ProgramState& state) {
  if (!session.Open(LockKind::Shared)) return false;
  StationSnapshot table = session.config.stations.Snapshot();
  const LocalTime now = SystemClock().Now();
  FollowTable(state, *table, session.config.UsableCount(*table), now);
  for (StationState& s : state.stations) {
    const StationRecord station = Terminated((*table)[s.status.number - 1]);
    s.status.outbox = CountQueue(station.outboxDir);
    s.status.inbox = CountQueue(station.inboxDir);
  }
  return true;
}

}  // namespace

int RunStatus(ToolSession& session, const Arguments& args) {
  bool json = false;
  for (const std::string& a : args) {
    if (a != "--json") return Fail(kExitBadInput, "status takes --json only, not \"" + a + "\"");
    json = true;
  }
  const std::string dir = session.dir();
  const std::string path = JoinPath(dir, kStatusFileName);
  ProgramState state;
  std::string text;
  switch (LoadStatusFile(dir.c_str(), state, &text)) {
    case StatusLoad::Unreadable: return Fail(kExitFileError, path + " cannot be read");
    case StatusLoad::Read:
      if (json)
        std::fputs(text.c_str(), stdout);
      else
        PrintStations(state, false);
      return kExitOk;
    case StatusLoad::Missing: break;
  }
  const std::string missing =
      path + " does not exist (the program writes it at its first check): the queues counted now";
  if (!CountQueues(session, state)) return kExitFileError;
  if (json) {
    std::fprintf(stderr, "brenko-config: %s\n", ToTerminal(missing).c_str());
    std::fputs(StatusFileText(state, SystemClock().Now()).c_str(), stdout);
  } else {
    PrintLine("# " + missing);
    PrintStations(state, true);
  }
  return kExitOk;
}

}  // namespace brenko
