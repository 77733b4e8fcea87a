#include "sched/inbox_check.h"

#include <string>

#include "platform/dir_watch.h"
#include "platform/files.h"
#include "platform/field_text.h"

namespace brenko {

InboxCheck::InboxCheck(const Configuration& config, Clock& clock)
    : config_(config), clock_(clock), empty_(MakeDirectoryWatch()) {}

bool InboxCheck::HoldsFile(std::string_view inboxText) {
  if (inboxText.empty() || !empty_.MustList(inboxText)) return false;
  bool found = false;
  bool listed = ListDirectory(std::string(inboxText).c_str(), [&](const DirEntry& entry) {
    found = !entry.isDirectory;
    return !found;
  });
  if (listed && !found) empty_.FoundEmpty(inboxText);
  return found;
}

bool InboxCheck::FindHolding(int& station) {
  StationSnapshot table = config_.stations.Snapshot();
  const int count = config_.UsableCount(*table);
  empty_.StartTick(clock_.TickMs());
  for (station = 0; station < count; ++station)
    if (HoldsFile(TerminatedFieldView((*table)[station].inboxDir))) return true;
  return false;
}

}  // namespace brenko
