// Several lines on one scheduler: each line dials and answers on its own
// link, a far station is in one call at a time across the lines (the
// station's claim), and no file goes out twice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>

#include "platform/held_file.h"
#include "sched/call_history.h"
#include "sched_fakes.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class SchedLinesTest : public SchedTest {
 protected:
  EventLog events2;  // line 2's link, told apart from line 1's
  FakeLink link2{events2, clock};
  std::string a, b;

  void SetUp() override {
    SchedTest::SetUp();
    link2.sched = &sched;
    sched.AddLine(link2, "COM2", LineUse{});
    a = scratch.Sub("a");
    b = scratch.Sub("b");
    UseStations({MakeStation("A", a, scratch.Sub("inA"), "111"), MakeStation("B", b, scratch.Sub("inB"), "222")});
  }
  void TearDown() override {
    StopAnswerThreads(sched.line(1));
    SchedTest::TearDown();
  }
  void StopAnswerThreads(LineState& line) {
    line.lineBusy = 1;
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.answerThreads.load() > 0 && std::chrono::steady_clock::now() < limit) {
      line.link.waiting.store(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(line.answerThreads.load(), 0);
  }
  size_t Count(const std::vector<std::string>& all, const std::string& text) {
    return size_t(std::count(all.begin(), all.end(), text));
  }
};

// Line 2's scan passes over the station line 1's scan found, for as long as
// line 1 holds it, and takes the next in table order.
TEST_F(SchedLinesTest, AStationLineOneHoldsIsNotDialledByLineTwo) {
  WriteFile(a + "/fa");
  std::optional<OutgoingCall> first = sched.FindCall(sched.line(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->station, 0);
  EXPECT_FALSE(sched.FindCall(sched.line(1))) << "A is line 1's; B has nothing";
  // Line 1's call has A's file in hand, held as a sender holds it: line 2's
  // scan does not even look into A's outbox, where it would take the file
  // for one another program has open (and hold it an instant itself).
  std::unique_ptr<HeldFile> sending;
  ASSERT_EQ(HoldForSending((a + "/fa").c_str(), sending), Hold::Held);
  EXPECT_FALSE(sched.FindCall(sched.line(1)));
  for (const std::vector<std::string>& log : {events.All(), events2.All()})
    EXPECT_THAT(log, Not(Contains(HasSubstr("Файл отложен")))) << "line 2 looked at the file line 1 sends";
  sending.reset();
  WriteFile(b + "/fb");
  std::optional<OutgoingCall> second = sched.FindCall(sched.line(1));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->station, 1);

  sched.line(0).LetGo();  // line 1's call hung up
  std::optional<OutgoingCall> again = sched.FindCall(sched.line(0));
  ASSERT_TRUE(again) << "line 1 takes A again: its own claim of the last scan is let go";
  EXPECT_EQ(again->station, 0);
}

// Each line answers only for what it may do; a dial-only line is never
// scanned for, an answer-only line starts no call.
TEST_F(SchedLinesTest, ALineDialsOrAnswersAsItsUseSays) {
  FakeLink link3{events2, clock};
  link3.sched = &sched;
  sched.AddLine(link3, "COM3", LineUse{false, true});
  WriteFile(a + "/fa");
  EXPECT_FALSE(sched.FindCall(sched.line(2))) << "an answer-only line";
  FakeLink link4{events2, clock};
  link4.sched = &sched;
  sched.AddLine(link4, "COM4", LineUse{true, false});
  sched.StartAnswerThread();
  ASSERT_TRUE(events.WaitFor("wait busy=0 allowed=1"));
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sched.line(1).answerThreads.load() == 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(sched.line(1).answerThreads.load(), 1);
  EXPECT_EQ(sched.line(3).answerThreads.load(), 0) << "a dial-only line has no answer thread";
  StopAnswerThreads(sched.line(2));
  StopAnswerThreads(sched.line(0));
}

// One tick starts a call on each free line, to two stations, and the two
// calls are on the line together: each dial waits for the other. Each file
// goes out once.
TEST_F(SchedLinesTest, TwoLinesDialTwoStationsAtOnceAndSendEachFileOnce) {
  const std::string programDir = scratch.Sub("program");
  std::strcpy(config.programDir, programDir.c_str());
  WriteFile(a + "/fa1");
  WriteFile(a + "/fa2");
  WriteFile(b + "/fb");
  std::mutex m;
  std::condition_variable cv;
  int dialled = 0;
  bool together = true;
  const auto meet = [&](const char*) {
    std::unique_lock<std::mutex> lock(m);
    ++dialled;
    cv.notify_all();
    together = cv.wait_for(lock, std::chrono::seconds(20), [&] { return dialled >= 2; }) && together;
  };
  link.onDial = meet;
  link2.onDial = meet;
  sched.OnCheckTimer();
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return dialled >= 2; }));
  }
  // The calls end, then the lines' pauses.
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((sched.AnyLineBusy() || !sched.line(0).callAllowed || !sched.line(1).callAllowed) &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(together) << "the second line dialled only after the first call";
  const std::vector<std::string> one = events.All(), two = events2.All();
  EXPECT_THAT(one, Contains("dial 111 answerThreads=0"));
  EXPECT_THAT(two, Contains(testing::StartsWith("dial 222")));
  for (const char* sent : {"send fa1", "send fa2", "send fb"})
    EXPECT_EQ(Count(one, sent) + Count(two, sent), 1u) << sent;
  EXPECT_FALSE(std::filesystem::exists(a + "/fa1"));
  EXPECT_FALSE(std::filesystem::exists(b + "/fb"));
  // Journalled with their lines, as there are two.
  const std::vector<std::string> journal = frontEnd.Journaled();
  EXPECT_THAT(journal, Contains("<6>calling station A at 111 on line 1"));
  EXPECT_THAT(journal, Contains("<6>calling station B at 222 on line 2"));

  // The call history names the line that carried each call.
  std::map<std::string, int> lineOf;
  for (const CallRecord& call : ReadCallRecords(programDir.c_str())) lineOf[call.station] = call.line;
  EXPECT_EQ(lineOf, (std::map<std::string, int>{{"A", 1}, {"B", 2}}));

  // Both free again: the next tick finds nothing left to send.
  sched.OnCheckTimer();
  EXPECT_FALSE(sched.AnyLineBusy());
}

// A caller on line 2 whose station line 1 holds for its call gives way:
// hung up on after its identification, nothing taken in or sent; on line 1
// it is served. Once line 1 lets the station go, line 2 serves it too.
TEST_F(SchedLinesTest, ACallerWhoseStationLineOneIsCallingGivesWay) {
  WriteFile(a + "/fa");
  ASSERT_TRUE(sched.FindCall(sched.line(0)));
  link2.AddCaller({true, 0});
  sched.line(1).lineBusy = 1;  // the answer thread serves one caller and ends
  sched.AnswerThread(sched.line(1));
  std::vector<std::string> two = events2.All();
  EXPECT_THAT(two, Contains("hang up"));
  EXPECT_THAT(two, Not(Contains(HasSubstr("receive"))));
  EXPECT_THAT(two, Not(Contains(HasSubstr("send"))));
  EXPECT_THAT(frontEnd.Journaled(), Contains("<6>call from station A is in a call on another line or host; its call "
                                             "was ended, it calls again on line 2"));
  EXPECT_TRUE(std::filesystem::exists(a + "/fa"));

  // On line 1 itself the caller is served: line 1's call waits for the
  // answer thread to end before it dials, as with one line.
  link.AddCaller({true, 0});
  sched.line(0).lineBusy = 1;
  sched.AnswerThread(sched.line(0));
  EXPECT_THAT(events.Of(testThread), Contains(HasSubstr("receive " + scratch.Sub("inA"))));

  sched.line(0).LetGo();
  events2.Clear();
  link2.AddCaller({true, 0});
  sched.AnswerThread(sched.line(1));
  two = events2.All();
  EXPECT_THAT(two, Contains(HasSubstr("receive " + scratch.Sub("inA"))));
  EXPECT_THAT(frontEnd.Journaled(), Contains("<6>call from station A on line 2"));
}

}  // namespace
