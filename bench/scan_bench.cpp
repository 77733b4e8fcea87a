// scan_bench: what a check-timer tick and the call thread's forced scan cost
// with many stations and full outboxes. Prints one line per figure,
// "name median_us min_us max_us count", for bench/run to collect.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "link/modem_link.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "sched/empty_directories.h"
#include "sched/scheduler.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Figures {
  double median = 0, min = 0, max = 0;
};

Figures Summarise(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us.front(), us.back()};
}

void Print(const std::string& name, const std::vector<double>& us) {
  Figures f = Summarise(us);
  std::printf("%s %.2f %.2f %.2f %zu\n", name.c_str(), f.median, f.min, f.max, us.size());
  std::fflush(stdout);
}

// Written a while ago, so that the scan takes it at once.
void Touch(const fs::path& file) {
  std::ofstream(file) << "x";
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(1));
}

class SilentFrontEnd : public FrontEnd {
 public:
  void StatusChanged(const char*, const char*) override {}
  void CallerConnected() override {}
  void ErrorBox(const char*, const char*, bool) override {}
};

// The machine's clock, set forward at will: the scan's minutely relisting
// without waiting for it.
class ShiftedClock : public brenko::Clock {
 public:
  void SleepMs(uint32_t ms) override { SystemClock().SleepMs(ms); }
  uint64_t TickMs() override { return SystemClock().TickMs() + shiftMs; }
  LocalTime Now() override { return SystemClock().Now(); }
  uint64_t shiftMs = 0;
};

// One scheduler for the whole run, as in the program: what it remembers of
// the directories carries over from one figure to the next.
struct Station {
  Station() { link.portOpen = true; }
  ShiftedClock clock;
  // The port is never opened, but counts as open: the scan finds no call
  // while there is no port. Only ticks that find nothing start a tick's
  // call; a finding tick calls FindCall itself.
  ModemLink link{clock};
  SilentFrontEnd frontEnd;
  Configuration config;
  Scheduler scheduler{config, link, frontEnd};
};

// Stations 0..count-1, each with an empty inbox and outbox under `root`,
// and a window open all day but the first minute.
void SetUpStations(Station& station, const fs::path& root, int count) {
  fs::remove_all(root);
  StationList list(count);
  for (int i = 0; i < count; ++i) {
    StationRecord& s = list[i];
    std::memset(&s, 0, sizeof s);
    fs::path dir = root / ("s" + std::to_string(i));
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    std::snprintf(s.name, sizeof s.name, "s%d", i);
    std::snprintf(s.inboxDir, sizeof s.inboxDir, "%s", (dir / "in").c_str());
    std::snprintf(s.outboxDir, sizeof s.outboxDir, "%s", (dir / "out").c_str());
    s.windowEndHour = 24;
  }
  station.config.UseStations(std::move(list));
}

template <typename F>
double TimeUs(F&& work) {
  auto t0 = Clock::now();
  work();
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// A whole tick with nothing to send: OnCheckTimer starts no call.
std::vector<double> TimeIdleTicks(Station& station, int ticks) {
  std::vector<double> us;
  for (int i = 0; i < ticks; ++i) us.push_back(TimeUs([&] { station.scheduler.OnCheckTimer(); }));
  return us;
}

// A tick that finds a file: the same scan and inbox check OnCheckTimer runs,
// without starting the call thread it would then start.
std::vector<double> TimeFindingTicks(Station& station, int ticks) {
  std::vector<double> us;
  for (int i = 0; i < ticks; ++i)
    us.push_back(TimeUs([&] {
      if (!station.scheduler.FindCall()) std::abort();
      station.scheduler.UpdateInboxAlert();
    }));
  return us;
}

// Ticks a second apart, as with checkInterval 1, over `seconds` of the
// clock set forward: the remembered directories' relisting, a share of
// them each tick.
std::vector<double> TimePacedTicks(Station& station, int seconds) {
  std::vector<double> us;
  for (int i = 0; i < seconds; ++i) {
    station.clock.shiftMs += 1000;
    us.push_back(TimeUs([&] { station.scheduler.OnCheckTimer(); }));
  }
  return us;
}

void BenchStations(Station& station, const fs::path& root, int count, int ticks) {
  SetUpStations(station, root, count);
  std::string tag = "tick_stations_" + std::to_string(count);
  Print(tag + "_first", TimeIdleTicks(station, 1));
  Print(tag + "_empty", TimeIdleTicks(station, ticks));
  // The first minute relists what the first tick listed; after it every
  // directory's turn comes a minute after its last: the steady state.
  const int minute = int(EmptyDirectories::kRecheckMs / 1000);
  Print(tag + "_first_minute", TimePacedTicks(station, minute));
  Print(tag + "_steady", TimePacedTicks(station, 3 * minute));
  Touch(root / ("s" + std::to_string(count - 1)) / "out" / "waiting.txt");
  Print(tag + "_one_file_last", TimeFindingTicks(station, ticks));
}

void BenchFullOutbox(Station& station, const fs::path& root, int files, int ticks) {
  SetUpStations(station, root, 1);
  for (int i = 0; i < files; ++i) Touch(root / "s0" / "out" / ("f" + std::to_string(i)));
  Print("tick_outbox_files_" + std::to_string(files), TimeFindingTicks(station, ticks));
}

// The call thread's loop over one outbox: a forced scan, then the delivered
// file is deleted (not timed), until the outbox is empty.
void BenchDrain(Station& station, const fs::path& root, int files) {
  SetUpStations(station, root, 1);
  for (int i = 0; i < files; ++i) Touch(root / "s0" / "out" / ("f" + std::to_string(i)));
  std::optional<OutgoingCall> call = station.scheduler.FindCall();  // as the tick that starts the call
  if (!call) std::abort();
  std::vector<double> us;
  for (int sent = 0; sent < files; ++sent) {
    DeleteFilePath(call->path.c_str());
    bool more = false;
    us.push_back(TimeUs([&] { more = station.scheduler.outboxes().FindNextFile(*call); }));
    if (more != (sent + 1 < files)) std::abort();
  }
  int tenth = std::max(1, files / 10);
  Print("drain_" + std::to_string(files) + "_all", us);
  Print("drain_" + std::to_string(files) + "_first_tenth", {us.begin(), us.begin() + tenth});
  Print("drain_" + std::to_string(files) + "_last_tenth", {us.end() - tenth, us.end()});
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  if (argc > 2 || (argc == 2 && !quick)) {
    std::fprintf(stderr, "usage: scan_bench [--quick]  (in a scratch directory of its own)\n");
    return 2;
  }
  fs::path root = fs::current_path() / "scan-bench-stations";
  auto* station = new Station();  // its scans' watches end with the process
  int ticks = quick ? 20 : 200;
  for (int count : {1, 100, quick ? 200 : 1000})
    BenchStations(*station, root, count, count >= 1000 ? ticks / 4 : ticks);
  BenchFullOutbox(*station, root, quick ? 1000 : 10000, ticks);
  BenchDrain(*station, root, quick ? 100 : 1000);
  fs::remove_all(root);
  return 0;
}
