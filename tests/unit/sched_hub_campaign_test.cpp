// A randomized hub: many stations, several lines that dial and answer, far
// stations that call in at any time, are busy, refuse the login or break
// the call off mid-file, with the
// scheduler torn down and built again over the same directories now and
// then (a program restarted). Each run checks that every file reached its
// own station once with its bytes, or is still in its outbox untouched; and
// that no station ever took files on two lines at once.
//
//   BRENKO_HUB_RUNS=n   number of seeds (default 8)
//   BRENKO_HUB_SEED=s   run this one seed only
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "sched_fakes.h"

namespace {

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// Virtual time whose wall clock moves with it, from 09:00 (the stations'
// window is 09-18), so that pauses kept over a restart run out.
class DayClock : public LoggedClock {
 public:
  using LoggedClock::LoggedClock;
  LocalTime Now() override {
    const int s = 9 * 3600 + int(TickMs() / 1000);
    return {2026, 12, 20, s / 3600, s / 60 % 60, s % 60};
  }
};

class FarLink;

// The far stations as the test sees them: what each got, and on which line
// each is exchanging files right now.
struct FarWorld {
  std::mutex mutex;
  std::mt19937_64 rng;
  double busy = 0, refused = 0, broken = 0, crossing = 0;
  std::map<std::string, int> stationOfPhone;
  std::vector<std::string> inboxes;                     // by station: ours for its files
  std::vector<std::map<std::string, std::string>> got;  // by station: name -> bytes
  std::vector<std::string> faults;                      // what broke an invariant
  std::vector<int> exchangingOn;                        // by station: a line number, or 0
  std::set<int> refusedStations;
  std::vector<FarLink*> links;

  bool Chance(double p) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::uniform_real_distribution<double>(0, 1)(rng) < p;
  }
  // `station` exchanges files on `line`: on no other line at the same time.
  void Exchanging(int station, int line) {
    int& on = exchangingOn.at(station);
    if (on != 0 && on != line)
      faults.push_back("station " + std::to_string(station) + " exchanges files on lines " + std::to_string(on) +
                       " and " + std::to_string(line) + " at once");
    on = line;
  }
};

// One hub line: dials the far world's stations, answers them, takes their
// files and hands them ours.
class FarLink : public FakeLink {
 public:
  FarLink(EventLog& log, LoggedClock& clock, FarWorld& world, int number)
      : FakeLink(log, clock), world_(world), number_(number) {}

  // Now and then the station dialled calls in on another line just then
  // (a far station with two modems, or one that dialled first); the dial
  // goes on once that line has served the caller or hung up on it.
  bool Dial(const char* phone, int32_t, bool) override {
    peer_ = world_.stationOfPhone.at(phone);
    if (world_.Chance(world_.crossing)) CallInElsewhere();
    if (!world_.Chance(world_.busy)) return true;
    if (events) events->DialAttemptFailed("BUSY", 1);
    return false;
  }
  bool Login(const char*, const char*) override {
    if (world_.refusedStations.count(peer_) == 0 && !world_.Chance(world_.refused)) return true;
    {
      std::lock_guard<std::mutex> lock(world_.mutex);
      world_.refusedStations.insert(peer_);
    }
    if (events) events->IdentificationFailed(Refusal::PasswordRefused, {});
    return false;
  }
  SendResult Send(const char* path, const char* name) override {
    SendResult result;
    result.outcome = Sent::BrokeOff;
    std::string bytes;
    auto file = OpenFile(path, FileOpen::ReadExisting, FileShare::Read);
    if (!file) {
      // Held elsewhere for an instant (another line's scan looks whether a
      // writer has it): as the link does, nothing goes.
      result.outcome = Sent::InUse;
      return result;
    }
    file->Identify(result.file);
    bytes = ReadWholeFile(path);
    std::lock_guard<std::mutex> lock(world_.mutex);
    world_.Exchanging(peer_, number_);
    if (std::uniform_real_distribution<double>(0, 1)(world_.rng) < world_.broken) return result;
    auto [at, fresh] = world_.got[peer_].emplace(name, bytes);
    if (!fresh) world_.faults.push_back(std::string(name) + " delivered twice to station " + std::to_string(peer_));
    result.outcome = Sent::Delivered;
    return result;
  }
  // A far station calls in on this line: its answer thread takes it, or
  // the next one does once a call of ours is over.
  void Ring(int station, bool crossing = false) {
    std::lock_guard<std::mutex> lock(callersMutex_);
    callers_.push_back({station, crossing});
  }
  bool WaitForCall(CallNotice*, int32_t) override {
    waiting.store(1);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(callersMutex_);
        if (!callers_.empty()) {
          caller_ = callers_.front();
          callers_.pop_front();
          waiting.store(0);
          return true;
        }
      }
      if (waiting.load() == 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  bool VerifyCaller(const StationRecord*, int32_t, int32_t& index) override {
    index = peer_ = caller_.station;
    return true;
  }
  // A crossing caller served takes its time, so that the dial it crossed
  // would reach the station while it is still here.
  bool ReceiveFiles(const char* inboxDir) override {
    {
      std::lock_guard<std::mutex> lock(world_.mutex);
      if (world_.inboxes.at(peer_) != inboxDir)
        world_.faults.push_back("station " + std::to_string(peer_) + "'s files taken into " + inboxDir);
      world_.Exchanging(peer_, number_);
    }
    if (caller_.crossing) {
      crossed.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A served caller's call ends with its files in (it hangs up).
    if (caller_.station >= 0) EndExchange();
    return true;
  }
  bool HangUp() override {
    EndExchange();
    return true;
  }
  // The crossing caller this line took was served or sent away.
  std::atomic<bool> crossed{false};

 private:
  struct Caller {
    int station = -1;
    bool crossing = false;
  };
  void EndExchange() {
    {
      std::lock_guard<std::mutex> lock(world_.mutex);
      if (peer_ >= 0 && world_.exchangingOn[peer_] == number_) world_.exchangingOn[peer_] = 0;
    }
    if (caller_.crossing) crossed.store(true);
    caller_ = {};
  }
  void CallInElsewhere() {
    for (FarLink* other : world_.links) {
      if (other == this || other->waiting.load() != 1) continue;
      other->crossed.store(false);
      other->Ring(peer_, true);
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!other->crossed.load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      return;
    }
  }

  FarWorld& world_;
  const int number_;
  int peer_ = -1;
  std::mutex callersMutex_;
  std::deque<Caller> callers_;
  Caller caller_;
};

// The journal's lines about one station, for a failure's message.
std::string JournalOf(RecordingFrontEnd& frontEnd, const std::string& name) {
  std::string lines;
  for (const std::string& line : frontEnd.Journaled())
    if (line.find(" " + name + " ") != std::string::npos || line.find(" " + name + ";") != std::string::npos)
      lines += "\n  " + line;
  return lines;
}

struct Run {
  std::map<std::pair<int, std::string>, std::string> files;  // (station, name) -> bytes
  std::vector<std::string> outboxes;
};

// The files left in each outbox, by (station, name).
std::map<std::pair<int, std::string>, std::string> Left(const Run& run) {
  std::map<std::pair<int, std::string>, std::string> left;
  for (size_t s = 0; s < run.outboxes.size(); ++s)
    for (const auto& e : std::filesystem::directory_iterator(run.outboxes[s]))
      if (e.is_regular_file()) left[{int(s), e.path().filename().string()}] = ReadWholeFile(e.path());
  return left;
}

void RunSeed(uint64_t seed) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  FarWorld world;
  world.rng.seed(seed * 7919 + 1);
  world.busy = double(rng() % 50) / 100;
  world.refused = double(rng() % 4) / 100;
  world.broken = double(rng() % 40) / 100;
  world.crossing = double(rng() % 30) / 100;
  const int stations = 6 + int(rng() % 20), lines = 2 + int(rng() % 4);

  TempDir scratch;
  EventLog events;
  DayClock clock{events};
  RecordingFrontEnd frontEnd{events};
  Configuration config;
  config.settings.retryPause = 5;
  std::snprintf(config.programDir, sizeof config.programDir, "%s", scratch.Sub("program").c_str());
  Run run;
  std::vector<StationRecord> table;
  for (int s = 0; s < stations; ++s) {
    const std::string name = "S" + std::to_string(s), phone = std::to_string(100 + s);
    run.outboxes.push_back(scratch.Sub("out" + name));
    table.push_back(MakeStation(name, run.outboxes.back(), scratch.Sub("in" + name), phone));
    world.stationOfPhone[phone] = s;
    world.inboxes.push_back(table.back().inboxDir);
    for (int f = int(rng() % 4); f > 0; --f) {
      const std::string file = "f" + std::to_string(f) + "-" + name + ".dat";
      std::string bytes(rng() % 200, '\0');
      for (char& c : bytes) c = char(rng());
      WriteFile(run.outboxes.back() + "/" + file, bytes);
      run.files[{s, file}] = bytes;
    }
  }
  world.got.resize(stations);
  world.exchangingOn.assign(stations, 0);
  config.UseStations(table);

  std::vector<std::unique_ptr<FarLink>> links;
  for (int l = 0; l < lines; ++l) {
    links.push_back(std::make_unique<FarLink>(events, clock, world, l + 1));
    world.links.push_back(links.back().get());
  }
  auto build = [&] {
    auto sched = std::make_unique<Scheduler>(config, *links[0], frontEnd);
    for (int l = 1; l < lines; ++l) sched->AddLine(*links[l], "COM" + std::to_string(l + 1), LineUse{});
    sched->StartAnswerThread();
    return sched;
  };
  std::unique_ptr<Scheduler> sched = build();
  // Every call over and its pause ended.
  auto quiet = [&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto calling = [&] {
      for (int l = 0; l < lines; ++l)
        if (sched->line(l).lineBusy.load() || !sched->line(l).callAllowed.load()) return true;
      return false;
    };
    while (calling() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(calling()) << "a call did not end";
  };
  // Then the answer threads stopped as a call of ours stops them: the
  // scheduler may go.
  auto settle = [&] {
    ASSERT_NO_FATAL_FAILURE(quiet());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int l = 0; l < lines; ++l) {
      // Taken as the check timer takes a line: not while a caller is served.
      bool expected = false;
      while (!sched->line(l).lineBusy.compare_exchange_weak(expected, true) && std::chrono::steady_clock::now() < limit) {
        expected = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      while (sched->line(l).answerThreads.load() > 0 && std::chrono::steady_clock::now() < limit) {
        links[l]->waiting.store(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_EQ(sched->line(l).answerThreads.load(), 0) << "line " << l + 1;
    }
  };
  // The faulty part of the day, with restarts; then a clean line until
  // the outboxes hold only the refused stations' files.
  for (int tick = 0; tick < 4000; ++tick) {
    if (tick == 400) world.busy = world.broken = world.refused = world.crossing = 0;
    sched->OnCheckTimer();
    if (tick < 400 && rng() % 3 == 0) links[rng() % lines]->Ring(int(rng() % stations));
    clock.SleepMs(uint32_t(1000 + rng() % 5000));
    if (rng() % 40 == 0) {
      ASSERT_NO_FATAL_FAILURE(settle());
      sched = build();
    }
    if (tick > 400 && tick % 20 == 0) {
      ASSERT_NO_FATAL_FAILURE(quiet());
      bool onlyRefused = true;
      for (const auto& [key, bytes] : Left(run)) onlyRefused = onlyRefused && world.refusedStations.count(key.first);
      if (onlyRefused) break;
    }
  }
  ASSERT_NO_FATAL_FAILURE(settle());
  sched.reset();

  EXPECT_TRUE(world.faults.empty()) << world.faults.front();
  const auto left = Left(run);
  for (const auto& [key, bytes] : run.files) {
    const auto& [station, name] = key;
    const auto got = world.got[station].find(name);
    const auto still = left.find(key);
    if (got != world.got[station].end()) {
      EXPECT_EQ(got->second, bytes) << name << " corrupted";
      EXPECT_TRUE(still == left.end()) << name << " delivered and still in its outbox";
    } else {
      ASSERT_TRUE(still != left.end()) << name << " lost";
      EXPECT_EQ(still->second, bytes) << name << " changed in its outbox";
      EXPECT_TRUE(world.refusedStations.count(station)) << name << " never delivered to station " << station
                                                        << JournalOf(frontEnd, "S" + std::to_string(station));
    }
  }
  for (int s = 0; s < stations; ++s)
    for (const auto& [name, bytes] : world.got[s])
      EXPECT_TRUE(run.files.count({s, name})) << name << " misplaced at station " << s;
}

TEST(SchedHubCampaign, ManyStationsOnSeveralLinesWithFaultsAndRestartsLoseNoFile) {
  if (const uint64_t only = EnvNumber("BRENKO_HUB_SEED", 0)) return RunSeed(only);
  for (uint64_t seed = 1, runs = EnvNumber("BRENKO_HUB_RUNS", 8); seed <= runs && !HasFailure(); ++seed) RunSeed(seed);
}

}  // namespace
