// station add | edit | delete: changes to the station table.
#include <cstring>

#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/record_fields.h"

namespace brenko {

namespace {

// FIELD=VALUE pairs applied to `record`; false (reason printed) on the
// first that does not fit.
int ApplyFields(StationRecord& record, const Arguments& args, size_t first) {
  // Returns 0 or the exit code, so callers can test it directly as an int. Pairs before the
  // failing one have already been written to `record`.
  for (size_t i = first; i < args.size(); ++i) {
    // Only the first '=' splits, so a value may contain more: "password=a=b" stores "a=b", and
    // "phone=" stores an empty text.
    size_t eq = args[i].find('=');
    if (eq == std::string::npos) {
      return Fail(kExitBadInput, "expected FIELD=VALUE, not \"" + args[i] + "\"");
    }
    std::string error;
    if (!SetStationField(record, args[i].substr(0, eq), args[i].substr(eq + 1), error)) {
      return Fail(kExitBadInput, error);
    }
  }
  return kExitOk;
}

// A station number as show prints it (from 1); -1 when it is none.
int ParseIndex(const std::string& text) {
  // Nine digits at most keep `n` within an int. "1" gives index 0, and "0" comes out as -1 through
  // the subtraction below.
  if (text.empty() || text.size() > 9) return -1;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n - 1;
}

// Compares raw bytes, so leftovers behind a text's terminating zero also make a record count as
// not blank.
bool IsBlank(const StationRecord& r) {
  static const StationRecord blank{};
  return std::memcmp(&r, &blank, sizeof r) == 0;
}

int Add(ToolSession& session, const Arguments& args) {
  StationRecord record{};
  if (int rc = ApplyFields(record, args, 1)) return rc;
  if (!session.Open()) return kExitFileError;
  // The changes are made on a copy of the table, which Replace then puts in as a whole.
  StationList stations = *session.config.stations.Snapshot();
  // A new configuration holds one blank station; the first real one takes its place.
  if (stations.size() == 1 && IsBlank(stations[0])) stations.clear();
  stations.push_back(record);
  session.config.stations.Replace(std::move(stations));
  return session.Save() ? kExitOk : kExitFileError;
}

// Here args[0] is the subcommand and args[1] the station number; field pairs start at args[2], and
// delete takes none.
int EditOrDelete(ToolSession& session, const Arguments& args, bool edit) {
  if (args.size() < 2 || (!edit && args.size() != 2)) {
    return Fail(kExitBadInput, edit ? "station edit takes INDEX FIELD=VALUE ..." : "station delete takes INDEX");
  }
  int index = ParseIndex(args[1]);
  if (index < 0) return Fail(kExitBadInput, "not a station number: \"" + args[1] + "\"");
  StationRecord scratch{};
  // Trying the pairs on a scratch record refuses bad input before Open. It also lets the later
  // ApplyFields go unchecked, since the same pairs have already passed.
  if (int rc = ApplyFields(scratch, args, 2)) return rc;
  if (!session.Open()) return kExitFileError;
  StationList stations = *session.config.stations.Snapshot();
  // The count is known only after Open, so this test comes late. With two stations, "3" becomes
  // index 2 and is refused.
  if (size_t(index) >= stations.size()) {
    return Fail(kExitBadInput, "no station " + args[1] + ": there are " + std::to_string(stations.size()));
  }
  if (edit) {
    ApplyFields(stations[size_t(index)], args, 2);
  } else {
    // The stations behind the erased one move up, so their printed numbers drop by one.
    stations.erase(stations.begin() + index);
  }
  session.config.stations.Replace(std::move(stations));
  return session.Save() ? kExitOk : kExitFileError;
}

}  // namespace

int RunStation(ToolSession& session, const Arguments& args) {
  const std::string what = args.empty() ? "" : args[0];
  if (what == "add") return Add(session, args);
  if (what == "edit") return EditOrDelete(session, args, true);
  if (what == "delete") return EditOrDelete(session, args, false);
  return Fail(kExitBadInput, "station takes add, edit or delete");
}

}  // namespace brenko
