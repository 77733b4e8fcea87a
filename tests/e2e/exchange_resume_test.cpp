// The line goes dead in the middle of a large file: the sender gives up and
// keeps the file, and the next call resumes it where the receiver stopped.
#include "exchange_world.h"

namespace exchange {
namespace {

class Resume : public World {};

TEST_F(Resume, DeadLineInTheMiddleOfAFileResumesAtTheNextCall) {
  ASSERT_NO_FATAL_FAILURE(
      StartLine({{"A", "101"}, {"B", "202"}}, {"--silent-after", "80000", "--fault-calls", "1"}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "10"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  const std::string big = RandomBytes(240000, 9);
  WriteWholeFile(Outbox("A", "B") / "big.bin", big);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  // The sender's acknowledgement reads run out (about three minutes); the
  // file stays in the outbox.
  ASSERT_TRUE(WaitForLog("A", "Файл передан неудачно", 1, 400s));
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "big.bin"));
  // The receiver would wait out its own, longer reads (about ten minutes)
  // before it answers again; its user restarts it instead. What it stored
  // stays.
  ASSERT_NO_FATAL_FAILURE(Stop("B"));
  const uintmax_t held = PartialBytes(Inbox("B", "A"));
  ASSERT_GT(held, 0u);
  ASSERT_LT(held, big.size());
  ASSERT_NO_FATAL_FAILURE(Start("B"));

  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "big.bin", big, 300s));
  EXPECT_TRUE(WaitForGone(Outbox("A", "B") / "big.bin"));

  // The second call carried the rest of the file, not all of it again.
  std::string transcript;
  ASSERT_TRUE(WaitUntil([&] { return BytesSent(transcript = LineLog(), 2, "101") >= 0; }, 60s));
  long long resent = BytesSent(transcript, 2, "101");
  EXPECT_LT(resent, (long long)(big.size() - held) + 30000) << "held " << held;
  EXPECT_GT(resent, (long long)(big.size() - held)) << "held " << held;
}

}  // namespace
}  // namespace exchange
