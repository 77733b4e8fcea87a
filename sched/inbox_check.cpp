#include "sched/inbox_check.h"

#include <algorithm>

#include "app/app_state.h"
#include "platform/files.h"
#include "sched/station_texts.h"

namespace {

bool HoldsFile(const char* dir) {
  if (dir[0] == 0) return false;
  bool found = false;
  ListDirectory(dir, [&](const DirEntry& entry) {
    found = !entry.isDirectory;
    return !found;
  });
  return found;
}

}  // namespace

bool InboxHasFiles() {
  StationSnapshot table = app.stations.Snapshot();
  int count = std::max<int64_t>(0, std::min<int64_t>(app.settings.stationCount, int64_t(table->size())));
  for (app.inboxStation = 0; app.inboxStation < count; ++app.inboxStation)
    if (HoldsFile(Terminated((*table)[app.inboxStation]).inboxDir)) return true;
  return false;
}
