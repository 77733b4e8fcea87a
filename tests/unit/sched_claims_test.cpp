// The scheduler with its far station's claim held elsewhere (another line,
// another host on the same lock directory): the call is passed over for a
// short while, a caller is told busy before anything is stored or sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "sched/station_claims.h"
#include "sched_fakes.h"
#include "tests/support/files.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

class ClaimedStationTest : public SchedTest {
 protected:
  std::string out, in;
  // The other host: another program directory would do as well, with the
  // same stationLockDir; this one shares the program directory.
  StationClaims elsewhere{config.programDir};
  void SetUp() override {
    SchedTest::SetUp();
    std::strcpy(config.programDir, scratch.Sub("program").c_str());
    out = scratch.Sub("out");
    in = scratch.Sub("in");
    UseStations({MakeStation("Other", scratch.Sub("other"), "", "200"), MakeStation("B", out, in, "100")});
  }
  void CallFound() {
    ASSERT_TRUE(Scan());
    sched.lineBusy = 1;
    sched.CallThread(*found);
  }
  int Dials() {
    std::vector<std::string> all = events.All();
    return int(std::count_if(all.begin(), all.end(), [](const std::string& e) { return e.rfind("dial ", 0) == 0; }));
  }
};

TEST_F(ClaimedStationTest, ACallToAStationInACallElsewhereWaitsAShortWhileWithNoFailure) {
  WriteFile(out + "/one");
  std::unique_ptr<StationClaim> held = elsewhere.TryClaim("login-B");
  ASSERT_TRUE(held);
  EXPECT_FALSE(Scan());
  EXPECT_EQ(Dials(), 0);
  EXPECT_TRUE(fs::exists(out + "/one"));
  EXPECT_THAT(frontEnd.Journaled(),
              Contains("<6>station B is in a call on another line or host; it is tried again in 10 s"));
  EXPECT_EQ(sched.pacing().View("B", clock.Now()).failures, 0);
  held.reset();
  EXPECT_FALSE(Scan());  // its short pause first
  clock.SleepMs(10000);
  CallFound();
  EXPECT_EQ(Dials(), 1);
  EXPECT_FALSE(fs::exists(out + "/one"));
}

TEST_F(ClaimedStationTest, AFileTheOtherHostDeliveredMeanwhileMakesNoCall) {
  WriteFile(out + "/one");
  ASSERT_TRUE(Scan());
  fs::remove(out + "/one");
  sched.lineBusy = 1;
  sched.CallThread(*found);
  EXPECT_EQ(Dials(), 0);
  EXPECT_THAT(frontEnd.Journaled(), Not(Contains(HasSubstr("another line or host"))));
}

TEST_F(ClaimedStationTest, ACallerWhoseStationIsInACallElsewhereIsToldBusy) {
  std::unique_ptr<StationClaim> held = elsewhere.TryClaim("login-B");
  ASSERT_TRUE(held);
  link.AddCaller({true, 1});
  std::atomic<bool> ended{false};
  std::thread answer([&] {
    sched.AnswerThread();
    ended = true;
  });
  const std::thread::id id = answer.get_id();
  ASSERT_TRUE(events.WaitFor("wait busy=0 allowed=1", 2));
  sched.lineBusy = 1;
  while (!ended) {
    link.waiting.store(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  answer.join();
  const std::vector<std::string> mine = events.Of(id);
  EXPECT_THAT(mine, Contains("show Станция занята"));
  EXPECT_THAT(mine, Contains("hang up"));
  EXPECT_THAT(mine, Not(Contains(HasSubstr("receive"))));
  EXPECT_THAT(mine, Not(Contains(HasSubstr("send"))));
  const std::string history = ReadWholeFile(fs::path(config.programDir) / "calls.jsonl");
  EXPECT_THAT(history, HasSubstr(R"("station":"B")"));
  EXPECT_THAT(history, HasSubstr(R"("result":"busy")"));
  EXPECT_THAT(frontEnd.Journaled(), Contains(HasSubstr("call from station B is in a call on another line or host")));
}

}  // namespace
