/*
 * Builds the metrics as one string and writes it to a file. MetricsText passes a single Family
 * through every step, and each metric's header goes in just before all its samples, because the
 * format keeps the lines of one metric together. PerStation and Queue do this for gauges, with a
 * lambda picking the number out of the status; the last success and the counters are written out
 * in place.
 */
#include "sched/metrics_text.h"

#include <functional>

#include "platform/files.h"
#include "platform/text.h"
#include "sched/time_count.h"

namespace brenko {

namespace {

// A label value: backslash, double quote and line feed escaped.
std::string LabelValue(const std::string& cp1251) {
  // Escaping works on the UTF-8 bytes: those of a multibyte character are all 0x80 or above, so
  // none is mistaken for a quote, a backslash or a line feed. The name A"B comes out as "A\"B",
  // outer quotes included.
  std::string out;
  for (char c : Cp1251ToUtf8(cp1251)) {
    if (c == '\\' || c == '"') out += '\\';
    // A raw line feed would end the sample in the middle of its label.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return "\"" + out + "\"";
}

std::string StationLabel(const StationState& s) { return "station=" + LabelValue(s.status.name); }

struct Family {
  std::string text;
  void Header(const char* name, const char* type, const char* help) {
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
  }
  // The labels must come joined by commas with their values already quoted and escaped, since only
  // the braces are added here: x, station="A" and 3 give x{station="A"} 3.
  void Sample(const char* name, const std::string& labels, int64_t value) {
    text += std::string(name) + "{" + labels + "} " + std::to_string(value) + "\n";
  }
};

// One gauge with a sample per station.
void PerStation(Family& out, const ProgramState& state, const char* name, const char* help,
                const std::function<int64_t(const StationStatus&)>& value) {
  out.Header(name, "gauge", help);
  for (const StationState& s : state.stations) out.Sample(name, StationLabel(s), value(s.status));
}

// Both queues go under one header and differ only in the queue label, so each station gives two
// samples.
void Queue(Family& out, const ProgramState& state, const char* name, const char* help,
           const std::function<int64_t(const FileQueue&)>& value) {
  out.Header(name, "gauge", help);
  for (const StationState& s : state.stations) {
    out.Sample(name, StationLabel(s) + ",queue=\"outbox\"", value(s.status.outbox));
    out.Sample(name, StationLabel(s) + ",queue=\"inbox\"", value(s.status.inbox));
  }
}

}  // namespace

std::string MetricsText(const ProgramState& state) {
  Family out;
  out.Header("brenko_station_last_success_timestamp_seconds", "gauge",
             "When the last call with the station that was done began, in seconds since the epoch.");
  // A 0 in place of the missing sample would read as a success at the epoch, in 1970.
  for (const StationState& s : state.stations)
    if (s.status.succeeded)
      out.Sample("brenko_station_last_success_timestamp_seconds", StationLabel(s), UnixSeconds(s.status.lastSuccess));
  PerStation(out, state, "brenko_station_consecutive_failures",
             "Calls with the station that failed since the last one done.",
             [](const StationStatus& st) { return int64_t(st.consecutiveFailures); });
  PerStation(out, state, "brenko_station_overdue",
             "1 when the station has not exchanged for the windows its admin allows.",
             [](const StationStatus& st) { return int64_t(st.overdue); });
  Queue(out, state, "brenko_station_queue_files",
        "Files waiting: in the outbox to go to the station, in the inbox to be taken.",
        [](const FileQueue& q) { return int64_t(q.files); });
  Queue(out, state, "brenko_station_queue_bytes", "Bytes of the files waiting.",
        [](const FileQueue& q) { return q.bytes; });
  Queue(out, state, "brenko_station_queue_oldest_age_seconds", "How long the oldest file waiting has been there.",
        [](const FileQueue& q) { return q.oldestAgeSeconds; });
  out.Header("brenko_station_calls_total", "counter", "Calls with the station, by the call history's result.");
  // Only results present in the station's map give a sample; one not in it is absent, not 0.
  for (const StationState& s : state.stations)
    for (const auto& [result, n] : s.callsByResult)
      out.Sample("brenko_station_calls_total", StationLabel(s) + ",result=" + LabelValue(result), n);
  out.Header("brenko_line_busy_seconds_total", "counter", "Time the modem line spent connected in calls.");
  // The division drops the part of a second, so 1999 ms reads as 1; the state itself keeps its
  // milliseconds.
  for (const auto& [line, ms] : state.lineBusyMs)
    out.Sample("brenko_line_busy_seconds_total", "line=\"" + std::to_string(line) + "\"", int64_t(ms / 1000));
  return out.text;
}

bool WriteMetricsFile(const std::string& path, const ProgramState& state) {
  // The text is complete before the file is touched, and the result returned is that of the
  // replacement alone.
  const std::string text = MetricsText(state);
  return ReplaceSharedFileContent(path.c_str(), text.data(), int64_t(text.size()), 0);
}

}  // namespace brenko
