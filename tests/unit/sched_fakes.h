// A scripted link, a virtual clock and a recording front end for the
// scheduler's tests. Every event goes into one list in the order it happened,
// tagged with the thread it happened on, so that the order of status lines,
// log lines and link operations can be checked as a whole.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/configuration.h"
#include "link/store/file_to_send.h"
#include "link/modem_link.h"
#include "sched/front_end.h"
#include "sched/scheduler.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

struct Event {
  std::thread::id thread;
  std::string text;
};

class EventLog {
 public:
  void Add(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({std::this_thread::get_id(), std::move(text)});
    changed_.notify_all();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }
  // The events of one thread, in order.
  std::vector<std::string> Of(std::thread::id thread) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const Event& e : events_)
      if (e.thread == thread) out.push_back(e.text);
    return out;
  }
  std::vector<std::string> All() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const Event& e : events_) out.push_back(e.text);
    return out;
  }
  std::vector<std::string> NotOf(std::thread::id thread) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const Event& e : events_)
      if (e.thread != thread) out.push_back(e.text);
    return out;
  }
  // Waits (real time, generous limit) until `count` events equal `text`.
  bool WaitFor(const std::string& text, int count = 1) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      int n = 0;
      for (const Event& e : events_) n += e.text == text;
      return n >= count;
    });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
};

// The scheduler's flags as the fakes log them (none before it is built).
inline std::string Flags(const Scheduler* sched) {
  if (!sched) return "";
  return " busy=" + std::to_string(sched->lineBusy.load()) +
         " allowed=" + std::to_string(sched->callAllowed.load());
}

// Sleeps advance virtual time at once; the local time is set by the test.
class LoggedClock : public Clock {
 public:
  explicit LoggedClock(EventLog& log) : log_(log) {}
  void SleepMs(uint32_t ms) override {
    log_.Add("sleep " + std::to_string(ms) + Flags(sched));
    if (onSleep) onSleep(ms);
    now_ += ms;
    std::this_thread::yield();
  }
  uint64_t TickMs() override { return now_; }
  LocalTime Now() override { return {2026, 12, 20, hour, minute, 0}; }
  std::function<void(uint32_t)> onSleep;
  int hour = 12, minute = 0;
  Scheduler* sched = nullptr;

 private:
  EventLog& log_;
  std::atomic<uint64_t> now_{0};
};

struct ScriptedCaller {
  bool verified = true;
  int32_t index = 0;
};

class FakeLink : public ModemLink {
 public:
  FakeLink(EventLog& log, LoggedClock& clock) : ModemLink(clock), log_(log) { portOpen = 1; }

  bool Dial(const char* phone, int32_t, bool) override {
    log_.Add(std::string("dial ") + phone + " answerThreads=" +
             std::to_string(sched->AnswerThreadsRunning()));
    if (onDial) onDial(phone);
    const bool ok = dialOk && !busy.count(phone);
    if (!ok && !dialReply.empty() && events) events->DialAttemptFailed(dialReply, 1);
    return ok;
  }
  bool Login(const char* login, const char* password) override {
    log_.Add(std::string("login ") + login + " " + password);
    const bool ok = loginOk && !refusedLogins.count(login);
    if (!ok && refusal && events) events->IdentificationFailed(*refusal, {});
    if (std::string why; ok && agrees && offer.policies) offer.policies->RememberProtocol(login, *agrees, why);
    return ok;
  }
  // Takes the file's identity at the start, as the real one does at open;
  // `holdsFiles`: holds it as the real one does, too.
  SendResult Send(const char* path, const char* name) override {
    log_.Add(std::string("send ") + name);
    SendResult result;
    if (holdsFiles) {
      if (!OpenFileToSend(context(), path, name, result)) return result;
    } else if (auto file = OpenFile(path, FileOpen::ReadExisting, FileShare::Read)) {
      file->Identify(result.file);
    }
    result.outcome = Sent::BrokeOff;
    if (duringSend) duringSend(path);
    if (++sends_ > kRunaway) {
      Runaway();
      return result;
    }
    if (refuse.count(name) > 0) {
      result.outcome = Sent::Refused;
      return result;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    bool ok = sendResults.empty() || sendResults.front();
    if (!sendResults.empty()) sendResults.pop_front();
    if (ok) result.outcome = Sent::Delivered;
    return result;
  }
  bool holdsFiles = false;
  bool SendNoMoreFiles() override {
    log_.Add("no more files");
    return true;
  }
  bool HangUp() override {
    log_.Add("hang up");
    return true;
  }
  void LogLine(const char* text) override { log_.Add(std::string("log ") + text); }

  // Like the modem's: returns true for a scripted caller, false once
  // `waiting` is cleared by a call taking the modem over.
  bool WaitForCall(CallNotice*, int32_t) override {
    log_.Add("wait" + Flags(sched));
    if (++waits_ > kRunaway) {
      sched->lineBusy = 1;  // lets a runaway answer thread end
      return Runaway();
    }
    if (!portOpen) return false;
    waiting.store(1);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (!callers.empty()) {
        caller_ = callers.front();
        callers.pop_front();
        waiting.store(0);
        return true;
      }
      if (waiting.load() == 0) {
        if (!connectOnTakeOver) return false;
        connectOnTakeOver = false;  // a caller got through just then
        caller_ = ScriptedCaller{};
        return true;
      }
      wake_.wait_for(lock, std::chrono::milliseconds(2));
    }
  }
  bool VerifyCaller(const StationRecord*, int32_t count, int32_t& index) override {
    log_.Add("verify count=" + std::to_string(count));
    if (duringVerify) duringVerify();
    index = caller_.index;
    return caller_.verified;
  }
  bool ReceiveFiles(const char* inboxDir) override {
    log_.Add(std::string("receive ") + inboxDir + Flags(sched));
    return true;
  }

  // Scripted opening results; an empty script opens.
  bool OpenPort(const char* name, const uint8_t*) override {
    log_.Add(std::string("open ") + name);
    std::lock_guard<std::mutex> lock(mutex_);
    bool ok = openResults.empty() || openResults.front();
    if (!openResults.empty()) openResults.pop_front();
    portOpen = ok;
    return ok;
  }

  void AddCaller(ScriptedCaller c) {
    std::lock_guard<std::mutex> lock(mutex_);
    callers.push_back(c);
    wake_.notify_all();
  }

  bool dialOk = true;
  std::set<std::string> busy;  // numbers no dial connects to
  std::function<void(const char* phone)> onDial;
  bool loginOk = true;
  std::set<std::string> refusedLogins;  // logins the far station refuses
  // What a failed dial's modem said, and why a failed login failed, told
  // to the listener as the real link tells them (none: nothing told).
  std::string dialReply;
  std::optional<Refusal> refusal;
  // Whether an identified call agreed the extended protocol, told to the
  // policies as the real link tells them (none: nothing told).
  std::optional<bool> agrees;
  bool connectOnTakeOver = false;
  std::deque<bool> sendResults;
  std::deque<bool> openResults;
  std::set<std::string> refuse;  // names whose header the far station refuses
  std::deque<ScriptedCaller> callers;
  std::function<void()> duringVerify;
  std::function<void(const char* path)> duringSend;
  Scheduler* sched = nullptr;

 private:
  // A loop that should have ended is stopped here and fails the test,
  // rather than hanging it.
  static constexpr int kRunaway = 200;
  bool Runaway() {
    log_.Add("runaway");
    return false;
  }

  EventLog& log_;
  std::atomic<int> sends_{0}, waits_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  ScriptedCaller caller_;
};

class RecordingFrontEnd : public FrontEnd {
 public:
  explicit RecordingFrontEnd(EventLog& log) : log_(log) {}
  void StatusChanged(const char*, const char* entry) override {
    log_.Add(std::string("show ") + entry);
  }
  void CallerConnected() override {}
  void ErrorBox(const char*, const char*, bool) override {}
  void InboxAlertChanged(bool on, int station) override {
    log_.Add(std::string(on ? "alert on " : "alert off ") + std::to_string(station));
  }
  // Kept apart from the events, whose order the tests check line by line.
  void Journal(JournalLevel level, const std::string& text) override {
    std::lock_guard<std::mutex> lock(journalMutex_);
    journal.push_back("<" + std::to_string(int(level)) + ">" + text);
  }
  std::vector<std::string> Journaled() {
    std::lock_guard<std::mutex> lock(journalMutex_);
    return journal;
  }

  std::vector<std::string> journal;

 private:
  EventLog& log_;
  std::mutex journalMutex_;
};

inline StationRecord MakeStation(const std::string& name, const std::string& outbox,
                                 const std::string& inbox = "", const std::string& phone = "") {
  StationRecord s{};
  std::snprintf(s.name, sizeof s.name, "%s", name.c_str());
  std::snprintf(s.outboxDir, sizeof s.outboxDir, "%s", outbox.c_str());
  std::snprintf(s.inboxDir, sizeof s.inboxDir, "%s", inbox.c_str());
  std::snprintf(s.phone, sizeof s.phone, "%s", phone.c_str());
  std::snprintf(s.login, sizeof s.login, "login-%s", name.c_str());
  std::snprintf(s.password, sizeof s.password, "pw-%s", name.c_str());
  s.windowStartHour = 9;
  s.windowEndHour = 18;
  return s;
}

// A file as a finished export leaves it: written a while ago, so that the
// scan no longer waits for its writer.
inline void WriteFile(const std::string& path, const std::string& bytes = "data") {
  std::ofstream(path, std::ios::binary) << bytes;
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                             std::chrono::minutes(1));
}

// A fresh scripted world for a scheduler of the test's own, taken down
// again by ending the answer threads the calls started (as a call of ours
// would: line busy, `waiting` cleared) before the link goes away.
class SchedTest : public ::testing::Test {
 protected:
  EventLog events;
  LoggedClock clock{events};
  FakeLink link{events, clock};
  RecordingFrontEnd frontEnd{events};
  TempDir scratch;
  Configuration config;
  Scheduler sched{config, link, frontEnd};
  // The last scan's call.
  std::optional<OutgoingCall> found;
  const std::thread::id testThread = std::this_thread::get_id();

  void SetUp() override {
    config.settings.retryPause = 5;
    sched.pacing().SpreadPauses(false);  // the pauses to the millisecond
    clock.sched = &sched;
    link.sched = &sched;
  }
  void TearDown() override {
    StopAnswerThreads();
    std::vector<std::string> all = events.All();
    EXPECT_EQ(std::count(all.begin(), all.end(), "runaway"), 0) << "a loop did not end";
  }
  void StopAnswerThreads() {
    sched.lineBusy = 1;
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sched.AnswerThreadsRunning() > 0 && std::chrono::steady_clock::now() < limit) {
      link.waiting.store(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(sched.AnswerThreadsRunning(), 0);
  }
  void UseStations(std::vector<StationRecord> stations) { config.UseStations(std::move(stations)); }
  // The check timer's scan.
  bool Scan() {
    found = sched.FindCall();
    return found.has_value();
  }
  // The call thread's look for the next file of the call found last.
  bool ScanOn() { return found && sched.outboxes().FindNextFile(*found); }
  std::vector<std::string> MyEvents() const { return events.Of(testThread); }
};
