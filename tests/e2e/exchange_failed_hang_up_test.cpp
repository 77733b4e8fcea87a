// A file that fails mid-call, in either role: the station hangs up within
// seconds, both modems are free again, and no modem command reaches the far
// station as data (only the escape's pluses, which a modem passes on).
#include "exchange_world.h"
#include "link/store/partial_file.h"
#include "tools/modemsim/capture.h"

using namespace brenko;

namespace exchange {
namespace {

class FailedHangUp : public World {
 protected:
  // A calls B; B never calls A, but sends A its files in A's call. The
  // line runs at a real modem's rate: the frames behind flow control then
  // take seconds to leave.
  void SetUpStations() {
    ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}},
                                      {"--rate", "3360", "--latency", "60", "--capture", Capture()}));
    ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "600"}}));
    ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  }
  std::string Capture() const { return (Root() / "line.cap").string(); }

  // `failing` logs the failed file (`failure`); from then the call ends
  // within seconds and both modems are set to answer again.
  void ExpectCallEndsSoon(const std::string& failing, const std::string& failure = "Файл передан неудачно") {
    ASSERT_TRUE(WaitForLog(failing, failure, 1, 120s));
    EXPECT_TRUE(WaitUntil([&] { return LineLog().find("call 1 ended") != std::string::npos; }, 20s))
        << "the call is still up";
    for (const char* number : {"101", "202"}) {
      EXPECT_TRUE(WaitUntil([&] { return ArmedAfterCall(number); }, 30s)) << "modem " << number;
    }
  }
  bool ArmedAfterCall(const std::string& number) const {
    std::string log = LineLog();
    size_t end = log.find("call 1 ended");
    return end != std::string::npos &&
           log.find("modem " + number + ": command \"ATS0=1\"", end) != std::string::npos;
  }

  // Each direction's data ends with the call's own bytes, or with the
  // escape's "+++" after them; no command follows.
  void ExpectNoCommandInTheData() {
    std::map<char, std::string> sent;
    for (const modemsim::CapturedChunk& c : modemsim::ReadCaptureFile(Capture()))
      if (c.call == 1) sent[c.direction] += c.data;
    ASSERT_FALSE(sent['>'].empty());
    for (auto& [direction, data] : sent) {
      if (data.size() >= 3 && data.compare(data.size() - 3, 3, "+++") == 0) data.resize(data.size() - 3);
      const std::string tail = data.substr(data.size() > 256 ? data.size() - 256 : 0);
      for (const char* command : {"+++", "ATH\r", "ATZ\r", "AT&F\r", "ATS0"})
        EXPECT_EQ(tail.find(command), std::string::npos) << direction << " carries " << command;
    }
  }
};

TEST_F(FailedHangUp, CallersFileCutShortWhileSent) {
  ASSERT_NO_FATAL_FAILURE(SetUpStations());
  WriteWholeFile(Outbox("A", "B") / "big.bin", RandomBytes(200000, 81));
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(WaitUntil([&] { return PartialBytes(Inbox("B", "A")) > 20000; }, 120s));
  fs::resize_file(Outbox("A", "B") / "big.bin", 1000);
  ASSERT_NO_FATAL_FAILURE(ExpectCallEndsSoon("A"));
  ExpectNoCommandInTheData();
}

TEST_F(FailedHangUp, AnswerersFileCutShortWhileSent) {
  ASSERT_NO_FATAL_FAILURE(SetUpStations());
  WriteWholeFile(Outbox("A", "B") / "hello.txt", "a call for B's files\n");
  WriteWholeFile(Outbox("B", "A") / "big.bin", RandomBytes(200000, 82));
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(WaitUntil([&] { return PartialBytes(Inbox("A", "B")) > 20000; }, 120s));
  fs::resize_file(Outbox("B", "A") / "big.bin", 1000);
  ASSERT_NO_FATAL_FAILURE(ExpectCallEndsSoon("B"));
  ExpectNoCommandInTheData();
}

// A's files may not grow past 40,000 bytes, as on a full disk: its inbox
// fails in the middle of B's file (writes fail with EFBIG; the signal that
// would end the program is ignored, as the shell leaves it to the program),
// while its own file is still on its way to B.
TEST_F(FailedHangUp, CallersInboxFullWhileItReceives) {
  ASSERT_NO_FATAL_FAILURE(SetUpStations());
  WriteWholeFile(Outbox("A", "B") / "sent.bin", RandomBytes(200000, 84));
  WriteWholeFile(Outbox("B", "A") / "big.bin", RandomBytes(200000, 83));
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  launcher = {"/bin/sh", "-c", "trap '' XFSZ; exec /usr/bin/prlimit --fsize=40000 -- \"$@\"", "sh"};
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_NO_FATAL_FAILURE(ExpectCallEndsSoon("A", "Ошибка записи файла"));
  EXPECT_FALSE(fs::exists(Inbox("A", "B") / "big.bin"));
  ExpectNoCommandInTheData();
}

}  // namespace
}  // namespace exchange
