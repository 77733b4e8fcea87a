// The outbox scan: which station to call, and which of its files to send.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "config/configuration.h"
#include "link/modem_link.h"
#include "sched/call_pacing.h"
#include "sched/empty_directories.h"
#include "sched/panel_text.h"
#include "sched/refused_files.h"
#include "sched/station_claims.h"

namespace brenko {

enum class OutboxLook {
  FileFound,      // `path` and `name` are set
  NothingToSend,  // listed: no file, or none that can be sent
  LookAgain,      // listed: only files still being written (or open for
                  // writing) or refused as they are now; either can change
                  // with no change notice
  NotListed,      // no outbox (an empty text), or it cannot be listed
};

// The first file of `outboxDir` that can be sent, as its full path and bare
// name. Passed over: files no call can deliver (logged once a run), files
// refused by the far station as they are now, and files written in the
// last seconds or still open for writing.
OutboxLook FirstOutgoingFile(const char* outboxDir, std::string& path, std::string& name);

// The call a scan found: the table it read, the station in it, and the
// file to send next.
struct OutgoingCall {
  StationSnapshot table;
  int station = 0;
  std::string path;  // full path
  std::string name;  // bare name
};

class OutboxScan {
 public:
  OutboxScan(const Configuration& config, ModemLink& link, PanelText& panel);

  // The check timer's scan: visits the stations in table order and takes
  // the first one inside its dialing window, not held back by `pacing` and
  // not in a call (its claim had from `claims`, and kept in `claim` with
  // the call found), whose outbox holds a file. A station with a file
  // whose claim cannot be had is told to `held` and passed over. Given
  // `callable`, only the stations it is true of are taken; given
  // `inCallHere`, the stations it is true of are passed over before their
  // outbox is looked into.
  std::optional<OutgoingCall> FindCall(CallPacing& pacing, StationClaims& claims,
                                       std::unique_ptr<StationClaim>& claim,
                                       const std::function<void(const StationRecord&)>& held,
                                       const std::function<bool(const StationRecord&)>& callable = {},
                                       const std::function<bool(const StationRecord&)>& inCallHere = {});
  // The call thread's look into the outbox of the call's station, whatever
  // the time; true when `call` now names the next file. Passed over too:
  // the files `taken` names (full paths), already on their way.
  bool FindNextFile(OutgoingCall& call, const std::set<std::string>& taken = {});

  // The first file of `outboxDir` that can be sent, as its full path and
  // bare name. Passed over: files no call can deliver (logged once a run)
  // and files refused by the far station as they are now.
  OutboxLook FirstOutgoingFile(const char* outboxDir, std::string& path, std::string& name,
                               const std::set<std::string>& taken = {});

  // The far station refused the file at `path`: it is passed over until it
  // changes.
  void RememberRefused(const char* path);

 private:
  // Whether the outbox holds a file to send, as `path` and `name`.
  bool HoldsFile(std::string_view outboxText, EmptyDirectories* remembered, std::string& path, std::string& name,
                 const std::set<std::string>& taken = {});
  bool TakeFile(std::string_view outboxText, EmptyDirectories* remembered, OutgoingCall& call,
                const std::set<std::string>& taken = {});
  void ReportPassedOverOnce(const char* reason, const std::string& where);
  void ReportInUseOnce(const std::string& path);
  void ForgetInUse(const std::string& path);
  void Log(const char* text);

  const Configuration& config_;
  ModemLink& link_;
  PanelText& panel_;
  // Outboxes with nothing to send, not listed again until they change.
  EmptyDirectories empty_;
  RefusedFiles refused_;
  // Files passed over, logged once a run, not on every tick.
  std::mutex reportedMutex_;
  std::set<std::string> reported_;
  // Files passed over while another program has them open.
  std::set<std::string> inUse_;
};

}  // namespace brenko
