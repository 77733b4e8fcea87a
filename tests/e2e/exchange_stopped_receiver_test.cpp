// The receiving program stopped by its user in the middle of a file on a
// noisy line: it ends between blocks and says so, what it leaves is the
// file's beginning, and once it runs again the file arrives whole.
#include "exchange_world.h"
#include "link/call/frames.h"
#include "link/store/partial_file.h"

using namespace brenko;

namespace exchange {
namespace {

class StoppedReceiver : public World {};

// Mostly blocks of zeros, so that lost frames make blocks look like repeats.
std::string MostlyZeros(size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  std::mt19937 rng(seed);
  for (size_t at = 0; at < n; at += PAYLOAD_SIZE)
    if (rng() % 3 == 0) bytes[at + rng() % std::min<size_t>(PAYLOAD_SIZE, n - at)] = char(1 + rng() % 255);
  return bytes;
}

TEST_F(StoppedReceiver, SigtermMidFileLeavesAPrefixAndTheFileCompletesLater) {
  basicProtocol = true;  // its blocks carry no number: the hold-back is what is tested
  ASSERT_NO_FATAL_FAILURE(
      StartLine({{"A", "101"}, {"B", "202"}}, {"--corrupt", "0.0015", "--fault-calls", "1"}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "5"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  const std::string file = MostlyZeros(40000, 5);
  WriteWholeFile(Outbox("A", "B") / "z.bin", file);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  const fs::path inbox = Inbox("B", "A");
  ASSERT_TRUE(WaitUntil([&] { return PartialBytes(inbox) >= 8000; }, 120s));
  ASSERT_NO_FATAL_FAILURE(Stop("B"));
  EXPECT_EQ(LinesOf(Log("B"), "Остановка по сигналу SIGTERM").size(), 1u);
  const fs::path partial = inbox / kPartialDirName / PartialFileName("z.bin", int32_t(file.size()));
  ASSERT_TRUE(fs::exists(partial));
  const std::string held = ReadWholeFile(partial);
  EXPECT_TRUE(held.size() < file.size() && file.compare(0, held.size(), held) == 0)
      << "the partial of " << held.size() << " bytes is not the file's beginning";
  // The stop put all of it on disk: the next call resumes after its last byte.
  EXPECT_EQ(SafeLength(partial.string()), int64_t(held.size()));

  ASSERT_NO_FATAL_FAILURE(Start("B"));
  EXPECT_TRUE(WaitForFile(inbox / "z.bin", file, 480s));
  EXPECT_TRUE(WaitForGone(Outbox("A", "B") / "z.bin"));
}

}  // namespace
}  // namespace exchange
