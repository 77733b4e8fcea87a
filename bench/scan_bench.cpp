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

#include "app/app_state.h"
#include "link/modem_link.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "sched/empty_directories.h"
#include "sched/scan.h"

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

// Stations 0..count-1, each with an empty inbox and outbox under `root`,
// and a window open all day but the first minute.
void SetUpStations(const fs::path& root, int count) {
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
  app.stations.Replace(std::move(list));
  app.settings.stationCount = count;
  app.lineBusy.store(0);
  app.callAllowed.store(1);
}

template <typename F>
double TimeUs(F&& work) {
  auto t0 = Clock::now();
  work();
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// A whole tick with nothing to send: OnCheckTimer starts no call.
std::vector<double> TimeIdleTicks(int ticks) {
  std::vector<double> us;
  for (int i = 0; i < ticks; ++i) us.push_back(TimeUs([] { OnCheckTimer(); }));
  return us;
}

// A tick that finds a file: the same scan and inbox check OnCheckTimer runs,
// without starting the call thread it would then start.
std::vector<double> TimeFindingTicks(int ticks) {
  std::vector<double> us;
  for (int i = 0; i < ticks; ++i)
    us.push_back(TimeUs([] {
      if (!FindOutgoingFile(false)) std::abort();
      InboxHasFiles();
    }));
  return us;
}

// The machine's clock, set forward at will: the scan's minutely relisting
// without waiting for it.
class ShiftedClock : public ::Clock {
 public:
  void SleepMs(uint32_t ms) override { SystemClock().SleepMs(ms); }
  uint64_t TickMs() override { return SystemClock().TickMs() + shiftMs; }
  LocalTime Now() override { return SystemClock().Now(); }
  uint64_t shiftMs = 0;
};

ShiftedClock shiftedClock;

// The ticks after every remembered directory became due for relisting,
// until they all were (each tick relists a few).
std::vector<double> TimeRelistingTicks(int count) {
  shiftedClock.shiftMs += EmptyDirectories::kRecheckMs;
  int ticks = (count + EmptyDirectories::kRechecksPerTick - 1) / EmptyDirectories::kRechecksPerTick;
  return TimeIdleTicks(ticks);
}

void BenchStations(const fs::path& root, int count, int ticks) {
  SetUpStations(root, count);
  std::string tag = "tick_stations_" + std::to_string(count);
  Print(tag + "_first", TimeIdleTicks(1));
  Print(tag + "_empty", TimeIdleTicks(ticks));
  Print(tag + "_relisting", TimeRelistingTicks(count));
  Touch(root / ("s" + std::to_string(count - 1)) / "out" / "waiting.txt");
  Print(tag + "_one_file_last", TimeFindingTicks(ticks));
}

void BenchFullOutbox(const fs::path& root, int files, int ticks) {
  SetUpStations(root, 1);
  for (int i = 0; i < files; ++i) Touch(root / "s0" / "out" / ("f" + std::to_string(i)));
  Print("tick_outbox_files_" + std::to_string(files), TimeFindingTicks(ticks));
}

// The call thread's loop over one outbox: a forced scan, then the delivered
// file is deleted (not timed), until the outbox is empty.
void BenchDrain(const fs::path& root, int files) {
  SetUpStations(root, 1);
  for (int i = 0; i < files; ++i) Touch(root / "s0" / "out" / ("f" + std::to_string(i)));
  if (!FindOutgoingFile(false)) std::abort();  // as the tick that starts the call
  std::vector<double> us;
  for (int sent = 0; sent < files; ++sent) {
    DeleteFilePath(app.outgoingPath);
    bool more = false;
    us.push_back(TimeUs([&] { more = FindOutgoingFile(true); }));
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
  ModemLink link(shiftedClock);  // the scheduler's clock; the port is never opened
  app.link = &link;
  int ticks = quick ? 20 : 200;
  for (int count : {1, 100, quick ? 200 : 1000}) BenchStations(root, count, count >= 1000 ? ticks / 4 : ticks);
  BenchFullOutbox(root, quick ? 1000 : 10000, ticks);
  BenchDrain(root, quick ? 100 : 1000);
  fs::remove_all(root);
  app.link = nullptr;
  return 0;
}
