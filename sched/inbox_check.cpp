#include "sched/inbox_check.h"

#include <algorithm>

#include "app/app_state.h"
#include "platform/dir_watch.h"
#include "platform/files.h"
#include "sched/empty_directories.h"
#include "sched/link_clock.h"
#include "sched/station_texts.h"

namespace {

EmptyDirectories& EmptyInboxes() {
  static EmptyDirectories inboxes(MakeDirectoryWatch());
  return inboxes;
}

bool HoldsFile(std::string_view inboxText, EmptyDirectories& remembered) {
  if (inboxText.empty() || !remembered.MustList(inboxText)) return false;
  bool found = false;
  bool listed = ListDirectory(std::string(inboxText).c_str(), [&](const DirEntry& entry) {
    found = !entry.isDirectory;
    return !found;
  });
  if (listed && !found) remembered.FoundEmpty(inboxText);
  return found;
}

}  // namespace

bool InboxHasFiles() {
  StationSnapshot table = app.stations.Snapshot();
  int count = std::max<int64_t>(0, std::min<int64_t>(app.settings.stationCount, int64_t(table->size())));
  EmptyDirectories& remembered = EmptyInboxes();
  remembered.StartTick(SchedulerClock().TickMs());
  for (app.inboxStation = 0; app.inboxStation < count; ++app.inboxStation)
    if (HoldsFile(TerminatedFieldView((*table)[app.inboxStation].inboxDir), remembered)) return true;
  return false;
}
