#include "sched/outbox_scan.h"

#include "platform/dir_watch.h"
#include "platform/files.h"
#include "platform/held_file.h"
#include "sched/dial_window.h"
#include "platform/field_text.h"
#include "sched/unsendable.h"

namespace brenko {

namespace {

// The system's spelling of a name that has no CP1251 form, with its
// non-ASCII bytes shown as '?', so the log line stays readable text.
std::string Printable(const std::string& systemName) {
  std::string out = systemName;
  for (char& c : out)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return out;
}

// A program writing its export into an outbox may pause between parts; a
// file written this recently is left until it has been quiet a while. A time
// far ahead of the clock is a stamp from elsewhere, not a writer.
constexpr int64_t kQuietMs = 3000;

bool RecentlyWritten(const std::string& path) {
  int64_t ms = 0;
  return SinceLastWrite(path.c_str(), ms) && ms > -kQuietMs && ms < kQuietMs;
}

// However long it has been quiet, a file another program still has open for
// writing is not done: no call is placed for it. Where the system cannot
// tell (see HeldFile::watched), the quiet time is all there is.
bool OpenElsewhere(const std::string& path) {
  std::unique_ptr<HeldFile> look;
  return HoldForSending(path.c_str(), look) == Hold::InUse;
}

}  // namespace

OutboxScan::OutboxScan(const Configuration& config, ModemLink& link, PanelText& panel)
    : config_(config), link_(link), panel_(panel), empty_(MakeDirectoryWatch()) {}

void OutboxScan::Log(const char* text) { link_.LogLine(text); }

// A file the scan cannot send is passed over on every tick (as often as
// every 10 ms); say so in the log once per run, not on every tick.
void OutboxScan::ReportPassedOverOnce(const char* reason, const std::string& where) {
  {
    std::lock_guard<std::mutex> lock(reportedMutex_);
    if (!reported_.insert(where).second) return;
  }
  Log((std::string(reason) + where).c_str());
}

// A file kept open by its writer is looked at on every tick until it is
// closed: said once while it stays open, and again if it is opened anew
// after a look found it free.
void OutboxScan::ReportInUseOnce(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(reportedMutex_);
    if (!inUse_.insert(path).second) return;
  }
  Log(("Файл отложен, он открыт другой программой: " + path).c_str());
}

void OutboxScan::ForgetInUse(const std::string& path) {
  std::lock_guard<std::mutex> lock(reportedMutex_);
  inUse_.erase(path);
}

// `remembered`: outboxes known to hold nothing are not listed (the tick);
// null for the call thread, which always looks.
bool OutboxScan::HoldsFile(std::string_view outboxText, EmptyDirectories* remembered, std::string& path,
                           std::string& name, const std::set<std::string>& taken) {
  if (remembered && !outboxText.empty() && !remembered->MustList(outboxText)) return false;
  const std::string outboxDir(outboxText);
  OutboxLook look = FirstOutgoingFile(outboxDir.c_str(), path, name, taken);
  if (look == OutboxLook::NothingToSend && remembered) remembered->FoundEmpty(outboxText);
  return look == OutboxLook::FileFound;
}

bool OutboxScan::TakeFile(std::string_view outboxText, EmptyDirectories* remembered, OutgoingCall& call,
                          const std::set<std::string>& taken) {
  std::string path, name;
  if (!HoldsFile(outboxText, remembered, path, name, taken)) return false;
  call.path = std::move(path);
  call.name = std::move(name);
  panel_.Show("Подготовка к передаче файла...");
  Log("Подготовка к передаче файла...");
  Log(call.path.c_str());
  return true;
}

void OutboxScan::RememberRefused(const char* path) {
  refused_.Remember(path);
  Log((std::string("Файл не будет предложен снова, пока не изменится: ") + path).c_str());
}

OutboxLook OutboxScan::FirstOutgoingFile(const char* outboxDir, std::string& path, std::string& name,
                                         const std::set<std::string>& taken) {
  // An empty outbox text would name the current directory or a root:
  // such a station simply has no outbox.
  if (outboxDir[0] == 0) return OutboxLook::NotListed;
  const std::string dir = outboxDir;
  bool found = false, lookAgain = false;
  bool listed = ListDirectory(outboxDir, [&](const DirEntry& entry) {
    if (entry.isDirectory) return true;
    if (!entry.representable) {
      ReportPassedOverOnce("Файл пропущен, его имя не записать в кодировке 1251: ",
                           JoinPath(dir, Printable(entry.systemName)));
      return true;
    }
    std::string full = JoinPath(dir, entry.name);
    if (taken.count(full)) return true;
    FileStamp stamp;
    if (full.size() <= kMaxOutgoingPath && !ReadFileStamp(full.c_str(), stamp)) return true;  // gone since
    if (Unsendable why = WhyUnsendable(full, entry.name, stamp.size); why != Unsendable::No) {
      ReportPassedOverOnce(PassedOverText(why), full);
      return true;
    }
    if (refused_.IsRefused(full, stamp)) {  // logged when it was refused
      lookAgain = true;
      return true;
    }
    if (RecentlyWritten(full)) {
      lookAgain = true;
      return true;
    }
    if (OpenElsewhere(full)) {
      ReportInUseOnce(full);
      lookAgain = true;
      return true;
    }
    ForgetInUse(full);
    path = std::move(full);
    name = entry.name;
    found = true;
    return false;
  });
  if (found) return OutboxLook::FileFound;
  if (!listed) return OutboxLook::NotListed;
  return lookAgain ? OutboxLook::LookAgain : OutboxLook::NothingToSend;
}

bool OutboxScan::FindNextFile(OutgoingCall& call, const std::set<std::string>& taken) {
  const StationList* table = call.table.get();
  if (!table || call.station < 0 || call.station >= int(table->size())) return false;
  return TakeFile(TerminatedFieldView((*table)[call.station].outboxDir), nullptr, call, taken);
}

// A station whose outbox holds a file is looked at again under its claim:
// a call on another line may have sent the file meanwhile. Only such a
// station is claimed, so a scan of many stations with nothing to send
// claims none.
std::optional<OutgoingCall> OutboxScan::FindCall(CallPacing& pacing, StationClaims& claims,
                                                 std::unique_ptr<StationClaim>& claim,
                                                 const std::function<void(const StationRecord&)>& held,
                                                 const std::function<bool(const StationRecord&)>& callable,
                                                 const std::function<bool(const StationRecord&)>& inCallHere) {
  // One consistent table for the whole scan and the call it may start.
  OutgoingCall call;
  call.table = config_.stations.Snapshot();
  const int count = config_.UsableCount(*call.table);
  empty_.StartTick(link_.clock().TickMs());
  // One reading of the clock for the whole scan (it takes well under a
  // second); read per station it would cost more than the scan itself.
  const LocalTime now = link_.clock().Now();
  for (call.station = 0; call.station < count; ++call.station) {
    const StationRecord& station = (*call.table)[call.station];
    const std::string_view outbox = TerminatedFieldView(station.outboxDir);
    std::string path, name;
    if (!InDialWindow(station, now.hour, now.minute) || !pacing.MayCall(station, now) ||
        (inCallHere && inCallHere(station)) || !HoldsFile(outbox, &empty_, path, name) ||
        (callable && !callable(station)))
      continue;
    claim = claims.TryClaim(FieldText(station.login));
    if (!claim) {
      held(station);
      continue;
    }
    if (TakeFile(outbox, nullptr, call)) return call;
    claim.reset();
  }
  return std::nullopt;
}

}  // namespace brenko
