#include "sched/outbox_scan.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "app/app_state.h"
#include "app/status_log.h"
#include "link/modem_link.h"
#include "platform/dir_watch.h"
#include "platform/files.h"
#include "sched/dial_window.h"
#include "sched/empty_directories.h"
#include "sched/link_clock.h"
#include "sched/refused_files.h"
#include "sched/station_texts.h"
#include "sched/unsendable.h"

namespace {

static_assert(sizeof(AppState::outgoingPath) == kMaxOutgoingPath + 1);

RefusedFiles& RefusedOutboxFiles() {
  static RefusedFiles refused;
  return refused;
}

void Log(const char* text) {
  if (app.link) app.link->LogLine(text);
}

// A file the scan cannot send is passed over on every tick (as often as
// every 10 ms); say so in the log once per run, not on every tick.
void ReportPassedOverOnce(const char* reason, const std::string& where) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!reported.insert(where).second) return;
  }
  Log((std::string(reason) + where).c_str());
}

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

int ScannedCount(const StationList& table) {
  int count = std::min<int64_t>(app.settings.stationCount, int64_t(table.size()));
  return std::max(count, 0);
}

// The unforced scan's memory of outboxes with nothing to send.
EmptyDirectories& EmptyOutboxes() {
  static EmptyDirectories outboxes(MakeDirectoryWatch());
  return outboxes;
}

// `remembered`: outboxes known to hold nothing are not listed (the tick);
// null for the call thread, which always looks.
bool TakeFile(std::string_view outboxText, EmptyDirectories* remembered) {
  if (remembered && !outboxText.empty() && !remembered->MustList(outboxText)) return false;
  const std::string outboxDir(outboxText);
  std::string path, name;
  OutboxLook look = FirstOutgoingFile(outboxDir.c_str(), path, name);
  if (look == OutboxLook::NothingToSend && remembered) remembered->FoundEmpty(outboxText);
  if (look != OutboxLook::FileFound) return false;
  std::memcpy(app.outgoingPath, path.c_str(), path.size() + 1);
  std::memcpy(app.outgoingName, name.c_str(), name.size() + 1);
  ShowStatus("Подготовка к передаче файла...");
  Log("Подготовка к передаче файла...");
  Log(app.outgoingPath);
  return true;
}

}  // namespace

void RememberRefused(const char* path) {
  RefusedOutboxFiles().Remember(path);
  Log((std::string("Файл не будет предложен снова, пока не изменится: ") + path).c_str());
}

OutboxLook FirstOutgoingFile(const char* outboxDir, std::string& path, std::string& name) {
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
    FileStamp stamp;
    if (full.size() <= kMaxOutgoingPath && !ReadFileStamp(full.c_str(), stamp)) return true;  // gone since
    if (Unsendable why = WhyUnsendable(full, entry.name, stamp.size); why != Unsendable::No) {
      ReportPassedOverOnce(PassedOverText(why), full);
      return true;
    }
    if (RefusedOutboxFiles().IsRefused(full, stamp)) {  // logged when it was refused
      lookAgain = true;
      return true;
    }
    if (RecentlyWritten(full)) {
      lookAgain = true;
      return true;
    }
    path = std::move(full);
    name = entry.name;
    found = true;
    return false;
  });
  if (found) return OutboxLook::FileFound;
  if (!listed) return OutboxLook::NotListed;
  return lookAgain ? OutboxLook::LookAgain : OutboxLook::NothingToSend;
}

bool FindOutgoingFile(bool forced) {
  if (forced) {
    const StationList* table = app.callTable.get();
    if (!table || app.callStation < 0 || app.callStation >= int(table->size())) return false;
    return TakeFile(TerminatedFieldView((*table)[app.callStation].outboxDir), nullptr);
  }

  if (app.lineBusy.load() != 0 || app.callAllowed.load() == 0) return false;
  // One consistent table for the whole scan and the call it may start.
  StationSnapshot table = app.stations.Snapshot();
  app.callTable = table;
  const int count = ScannedCount(*table);
  EmptyDirectories& remembered = EmptyOutboxes();
  remembered.StartTick(SchedulerClock().TickMs());
  // One reading of the clock for the whole scan (it takes well under a
  // second); read per station it would cost more than the scan itself.
  const LocalTime now = SchedulerClock().Now();
  for (app.callStation = 0; app.callStation < count; ++app.callStation) {
    const StationRecord& station = (*table)[app.callStation];
    if (InDialWindow(station, now.hour, now.minute) && TakeFile(TerminatedFieldView(station.outboxDir), &remembered))
      return true;
  }
  return false;
}
