// What waits in one station directory: its files (not the directories in
// it), their bytes, and how long the oldest has been there.
#pragma once
#include <string>

#include "sched/station_status.h"

namespace brenko {

// An empty text (no such directory) or one that cannot be listed is an
// empty queue. A file's age is the time since it was last written.
FileQueue CountQueue(const std::string& dir);

}  // namespace brenko
