// station add | edit | delete: changes to the station table.
#include <algorithm>
#include <cstring>

#include "config/station_options.h"
#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/pair_changes.h"
#include "tools/brenko-config/record_fields.h"

namespace brenko {

namespace {

// What one command line changes: record fields (config.bin) and options
// (stations.opt), each told apart by its name.
struct Changes {
  bool record = false;
  bool options = false;
  bool resetPairing = false;  // pairing=reset: the pair keys in pairs.key go
};

constexpr char kPairing[] = "pairing";

// FIELD=VALUE pairs applied to `record` and `options`; on the first that
// does not fit, the reason is printed and the exit status returned.
int ApplyFields(StationRecord& record, StationOptions& options, const Arguments& args, size_t first,
                Changes* changes = nullptr) {
  for (size_t i = first; i < args.size(); ++i) {
    size_t eq = args[i].find('=');
    if (eq == std::string::npos) {
      return Fail(kExitBadInput, "expected FIELD=VALUE, not \"" + args[i] + "\"");
    }
    std::string name = args[i].substr(0, eq), value = args[i].substr(eq + 1), error;
    if (name == kPairing) {
      if (value != "reset") return Fail(kExitBadInput, "pairing takes only reset");
      if (changes) changes->resetPairing = true;
      continue;
    }
    bool option = IsStationOptionName(name);
    bool ok = option ? SetStationOption(options, name, value, error) : SetStationField(record, name, value, error);
    if (!ok) return Fail(kExitBadInput, error);
    if (changes) (option ? changes->options : changes->record) = true;
  }
  return kExitOk;
}

std::string LoginOf(const StationRecord& r) { return Terminated(r).login; }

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
  StationOptions options;
  Changes changes;
  if (int rc = ApplyFields(record, options, args, 1, &changes)) return rc;
  if (!session.Open() || !session.OpenOptions()) return kExitFileError;
  StationList stations = *session.config.stations.Snapshot();
  // A new configuration holds one blank station; the first real one takes its place.
  if (stations.size() == 1 && IsBlank(stations[0])) stations.clear();
  stations.push_back(record);
  session.config.stations.Replace(std::move(stations));
  if (!session.Save()) return kExitFileError;
  if (!changes.options) return kExitOk;
  session.options.Set(LoginOf(record), options);
  return session.SaveOptions() ? kExitOk : kExitFileError;
}

int EditOrDelete(ToolSession& session, const Arguments& args, bool edit) {
  if (args.size() < 2 || (!edit && args.size() != 2)) {
    return Fail(kExitBadInput, edit ? "station edit takes INDEX FIELD=VALUE ..." : "station delete takes INDEX");
  }
  int index = ParseIndex(args[1]);
  if (index < 0) return Fail(kExitBadInput, "not a station number: \"" + args[1] + "\"");
  StationRecord scratch{};
  StationOptions scratchOptions;
  Changes changes;
  if (int rc = ApplyFields(scratch, scratchOptions, args, 2, &changes)) return rc;
  if (!session.Open()) return kExitFileError;
  if (edit && !session.OpenOptions()) return kExitFileError;
  StationList stations = *session.config.stations.Snapshot();
  if (size_t(index) >= stations.size()) {
    return Fail(kExitBadInput, "no station " + args[1] + ": there are " + std::to_string(stations.size()));
  }
  if (!edit) {
    const StationRecord gone = Terminated(stations[size_t(index)]);
    stations.erase(stations.begin() + index);
    // The keys belong to the login: another station with it keeps them.
    const bool loginStays = std::any_of(stations.begin(), stations.end(),
                                        [&](const StationRecord& r) { return LoginOf(r) == gone.login; });
    session.config.stations.Replace(std::move(stations));
    if (!session.Save()) return kExitFileError;
    return loginStays || DropPairing(session, gone.login, gone.name) ? kExitOk : kExitFileError;
  }
  StationRecord& record = stations[size_t(index)];
  std::string oldLogin = LoginOf(record);
  StationOptions options = session.options.For(oldLogin);
  ApplyFields(record, options, args, 2);
  // The options belong to the station, so they follow an edited login.
  std::string newLogin = LoginOf(record);
  const std::string name = Terminated(record).name;
  bool moved = session.options.Rename(oldLogin, newLogin);
  if (changes.options) session.options.Set(newLogin, options);
  session.config.stations.Replace(std::move(stations));
  if (changes.record && !session.Save()) return kExitFileError;
  if (changes.resetPairing && !ResetPairing(session, oldLogin, name)) return kExitFileError;
  if (changes.record && !RenamePairing(session, oldLogin, newLogin)) return kExitFileError;
  if (!changes.options && !moved) return kExitOk;
  return session.SaveOptions() ? kExitOk : kExitFileError;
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
