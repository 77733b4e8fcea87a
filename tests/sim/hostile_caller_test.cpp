// A caller that logs in and then never sends a file header, in virtual
// time: the answering station is not held beyond a few stray frames.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

}  // namespace
