// The calling station dies in the middle of a file: the receiver's modem
// says "NO CARRIER" and the receiver gives the call up at once, instead of
// asking a dead line for its blocks for minutes, so it answers the next
// call, which delivers the rest.
#include <csignal>

#include "exchange_world.h"

namespace exchange {
namespace {

class SenderDied : public World {};

TEST_F(SenderDied, TheReceiverIsFreeForTheNextCallAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "5"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  const std::string big = RandomBytes(60000, 43);
  WriteWholeFile(Outbox("A", "B") / "big.bin", big);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(WaitUntil([&] { return PartialBytes(Inbox("B", "A")) > 0; }, 240s));
  EXPECT_NE(Program("A").Stop(SIGKILL), -1);
  // Eight unanswered asks for a block took eight minutes; the modem's own
  // word ends it well within one.
  ASSERT_TRUE(WaitForLog("B", "Разрыв связи...", 1, 60s)) << Log("B");
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "big.bin", big, 400s));
  EXPECT_TRUE(WaitForGone(Outbox("A", "B") / "big.bin"));
}

}  // namespace
}  // namespace exchange
