// Hostile callers in virtual time: one that logs in and then never sends a
// file header holds the answering station no longer than a few stray
// frames; one that guesses the password call after call is slowed down.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>

#include "sched/front_end.h"
#include "sched/station_policies.h"

#include "tests/sim/sim_call.h"

namespace {

TEST(HostileCaller, StrayFramesAfterLoginEndTheConnectionSoon) {
  VirtualTime time;
  SimLine line(time, 7, {});
  int callerId = time.Join(), answererId = time.Join();
  sim::Station caller(time, line, 0, callerId), answerer(time, line, 1, answererId);
  caller.offer.extended = answerer.offer.extended = false;
  StationRecord known{};
  std::strcpy(known.name, "Branch");
  std::strcpy(known.login, "branch");
  std::strcpy(known.password, "secret");
  sim::Dirs dirs("hostile");
  std::snprintf(known.inboxDir, sizeof known.inboxDir, "%s", dirs.inbox.string().c_str());

  // Each frame comes well inside the answerer's header read, so none of
  // them alone runs it out: 200 of them would hold the line for 11 hours.
  constexpr int kFrames = 200;
  constexpr uint32_t kEveryMs = 200'000;
  std::atomic<bool> answererDone{false};
  int sent = 0;
  bool loggedIn = false;
  std::thread callerThread([&] {
    loggedIn = caller.Login("branch", "secret");
    const uint8_t kinds[] = {FRAME_LOGIN, ACK_REPEAT, FRAME_OK, FRAME_HELLO};
    for (; loggedIn && sent < kFrames && !answererDone; ++sent) {
      caller.frame.kind = kinds[sent % 4];
      caller.port->Write(caller.frame.Bytes(), FRAME_SIZE);
      caller.clock().SleepMs(kEveryMs);
    }
    time.Leave(callerId);
  });
  bool verified = false, received = true;
  uint64_t endedMs = 0;
  std::thread answererThread([&] {
    int32_t index = -1;
    verified = answerer.VerifyCaller(&known, 1, index);
    if (verified) received = answerer.ReceiveFiles(known.inboxDir);
    endedMs = answerer.clock().TickMs();
    answererDone = true;
    time.Leave(answererId);
  });
  callerThread.join();
  answererThread.join();

  ASSERT_TRUE(loggedIn);
  ASSERT_TRUE(verified);
  EXPECT_FALSE(received);
  EXPECT_TRUE(answerer.Logged("Нет заголовка файла, связь прервана"));
  EXPECT_EQ(answerer.hangUps, 1);
  // The ninth stray frame ends it, with the hang-up's few seconds.
  EXPECT_LT(endedMs, 9 * kEveryMs + 60'000);
  EXPECT_LT(sent, 12);
  EXPECT_TRUE(dirs.InboxFiles().empty());
}

// Journal lines, as the shell would show them.
class JournalLines : public FrontEnd {
 public:
  void CallerConnected() override {}
  void StatusChanged(const char*, const char*) override {}
  void ErrorBox(const char*, const char*, bool) override {}
  void Journal(JournalLevel, const std::string& text) override { lines.push_back(text); }
  bool Has(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  std::vector<std::string> lines;
};

// How long the answerer held its answer to the password frame back.
uint64_t AnswerDelayUs(const sim::CallResult& r) {
  const auto password = std::find_if(r.fromCaller.begin(), r.fromCaller.end(), sim::IsFrame(FRAME_PASSWORD));
  const auto answer = std::find_if(r.fromAnswerer.begin(), r.fromAnswerer.end(), sim::IsFrame(FRAME_OK));
  if (password == r.fromCaller.end() || answer == r.fromAnswerer.end()) return 0;
  return answer->atUs - password->atUs;
}

// Someone who knows only the login guesses the password, call after call:
// from the third failure on, the answer waits longer each time, up to a cap
// the caller's patience outlasts, and the journal says so. The real caller
// still gets through, and its call ends the slow-down.
TEST(HostileCaller, RepeatedWrongProofsAreSlowedDownAndJournalled) {
  sim::Dirs dirs("guessing");
  JournalLines journal;
  StationPolicies answererPolicies("", nullptr, &journal);
  sim::Call call;
  call.callerExtended = call.answererExtended = true;
  call.answererPolicies = &answererPolicies;
  call.password = "guess";
  const int kPausesMs[] = {0, 0, 0, 1000, 2000, 4000, 5000};
  const uint64_t unpaused = AnswerDelayUs(sim::RunCall(dirs, call));  // the line's own time
  for (int i = 1; i < int(std::size(kPausesMs)); ++i) {
    call.seed = uint64_t(i + 1);
    const sim::CallResult r = sim::RunCall(dirs, call);
    ASSERT_FALSE(r.loggedIn) << i;
    EXPECT_EQ(sim::CountLines(r.answererLog, "Неверный пароль"), 1) << i;
    const uint64_t pausedUs = AnswerDelayUs(r) - unpaused;
    EXPECT_GE(pausedUs, uint64_t(kPausesMs[i]) * 1000) << "call " << i;
    EXPECT_LT(pausedUs, uint64_t(kPausesMs[i]) * 1000 + 500'000) << "call " << i;
    EXPECT_EQ(sim::CountLines(r.answererLog, "Повторные ошибки входа: пауза перед ответом " +
                                                 std::to_string(kPausesMs[i] / 1000) + " с"),
              kPausesMs[i] ? 1 : 0)
        << i;
  }
  EXPECT_TRUE(journal.Has("the callers under login \"branch\" have failed the identification 3 times in a row: "
                          "calls under it now wait 1 s before the answer"));
  EXPECT_TRUE(journal.Has("7 times in a row: calls under it now wait 5 s"));

  call.password = "secret";
  call.seed = 100;
  sim::CallResult real = sim::RunCall(dirs, call);
  ASSERT_TRUE(real.loggedIn);
  EXPECT_TRUE(real.verified);
  EXPECT_GE(AnswerDelayUs(real) - unpaused, 5'000'000u);
  EXPECT_TRUE(journal.Has("the caller under login \"branch\" was identified after 7 failed identifications in a "
                          "row: calls under it wait no more"));
  EXPECT_LT(AnswerDelayUs(sim::RunCall(dirs, call)) - unpaused, 500'000u);
}

}  // namespace
