// The running program's own record of its far stations, from which the
// operator's view (StationStatus) is shown: what each call changed, when a
// station counts as overdue, and which warnings are journalled. Kept across
// restarts in the state file (status_file.h), so counters go on.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/station_table.h"
#include "config/station_options.h"
#include "sched/call_record.h"
#include "sched/station_status.h"

namespace brenko {

struct StationState {
  StationStatus status;
  LocalTime trackedSince;                        // when this program first knew the station
  std::map<std::string, int64_t> callsByResult;  // the call history's results
  // Warnings journalled for a trouble not over yet: said once, not at every
  // look, and again only after it was over.
  bool overdueTold = false, outboxAgeTold = false, inboxAgeTold = false;
};

struct ProgramState {
  std::vector<StationState> stations;  // in the station table's order
  std::map<int, uint64_t> lineBusyMs;  // by line, from 1
};

// The state of the station named `name`; null when there is none.
StationState* FindStation(ProgramState& state, const std::string& name);

// What a call ended as: the time on its line, and for the station it was
// with (when it was identified and is known here) its attempt, success or
// failure and result.
void NoteCall(ProgramState& state, const CallRecord& call);

// The state follows the table (its first `count` records): stations in its
// order and numbered from 1, a new one tracked from `now`, one gone dropped;
// each one's dialing plan as of `now`. The counters and times stay.
void FollowTable(ProgramState& state, const StationList& table, int count, const LocalTime& now);

// How many of the station's dialing windows closed after `since` up to
// `now`; for a station whose window never opens (it only calls us), how
// many days ended.
int64_t WindowsClosed(const StationRecord& station, const LocalTime& since, const LocalTime& now);

// "2027-01-03 08:00-18:00": the date the window next opens, or is open,
// and its ends; empty when it never opens.
std::string NextWindowText(const StationRecord& station, const LocalTime& now);

// Sets `overdue` from the admin's limits and returns the journal warnings
// (CP1251) due now: each trouble once, until it is over.
std::vector<std::string> UpdateWarnings(StationState& state, const StationRecord& station,
                                        const StationOptions& options, const LocalTime& now);

}  // namespace brenko
