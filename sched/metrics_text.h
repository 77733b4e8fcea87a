// The state in Prometheus' text exposition format, for node_exporter's
// textfile collector: the program serves nothing, it rewrites a file.
#pragma once
#include <string>

#include "sched/station_state.h"

namespace brenko {

// Every metric with its HELP and TYPE lines; station names as UTF-8 label
// values. A station never yet called has no last success sample.
std::string MetricsText(const ProgramState& state);

// Replaces `path` in one step (a new file, then the rename), so the
// collector never reads half of it. The new file keeps the old one's mode.
bool WriteMetricsFile(const std::string& path, const ProgramState& state);

}  // namespace brenko
