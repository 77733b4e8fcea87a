// Identification refused: the answering station refuses a caller whose
// password or login it does not know, and hangs up; the caller, which gets
// no refusal on the line, gives up when its read runs out, hangs up too,
// and keeps its file.
#include "exchange_world.h"

namespace exchange {
namespace {

class Refused : public World {
 protected:
  void Run(const Peer& callerSide) {
    ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
    ASSERT_NO_FATAL_FAILURE(Configure("A", {callerSide}, {{"retryPause", "600"}}));
    ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
    WriteWholeFile(Outbox("A", "B") / "kept.txt", "stays here\n");
    ASSERT_NO_FATAL_FAILURE(Start("B"));
    ASSERT_NO_FATAL_FAILURE(Start("A"));
    ASSERT_TRUE(WaitUntil([&] { return Shown("B", "Идентификация не пройдена."); }, 120s));
    // B hangs up on the refused caller at once.
    EXPECT_TRUE(WaitUntil([&] { return LineLog().find("call 1 ended (hung up by 202)") != std::string::npos; }, 60s));
    EXPECT_TRUE(Shown("B", "Идентификация..."));
    EXPECT_FALSE(Shown("B", "Прием файлов..."));
  }
};

TEST_F(Refused, WrongPasswordIsRefusedOnBothSides) {
  basicProtocol = true;  // the password itself goes to the answerer
  ASSERT_NO_FATAL_FAILURE(Run({"Филиал Б", "B", "branch", "wrong"}));
  EXPECT_EQ(LinesOf(Log("B"), "Неверный пароль").size(), 1u);
  EXPECT_EQ(LinesOf(Log("A"), "Вводим пароль").size(), 1u);

  // The caller's read of the answer runs out (about 5 minutes).
  ASSERT_TRUE(WaitForLog("A", "Идентификация не пройдена.", 1, 480s));
  EXPECT_TRUE(WaitUntil([&] { return Shown("A", "Идентификация не пройдена."); }, 10s));
  EXPECT_TRUE(LinesOf(Log("A"), "Прередача файлов...").empty());
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "kept.txt"));
  EXPECT_TRUE(fs::is_empty(Inbox("B", "A")));
}

// Between two stations of ours the password keys a handshake instead: the
// caller finds the answerer holds another one at once and says so, and
// both give up within seconds.
TEST_F(Refused, WrongPasswordInASecureCallFailsOnBothSidesAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B", "branch", "wrong"}}, {{"retryPause", "600"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  WriteWholeFile(Outbox("A", "B") / "kept.txt", "stays here\n");
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(WaitForLog("A", "Неправильный пароль", 1, 120s)) << Log("A");
  ASSERT_TRUE(WaitForLog("B", "Неверный пароль", 1, 30s)) << Log("B");
  EXPECT_TRUE(WaitUntil([&] { return Shown("B", "Идентификация не пройдена."); }, 30s));
  EXPECT_TRUE(WaitForLog("A", "Идентификация не пройдена.", 1, 30s));
  EXPECT_TRUE(LinesOf(Log("A"), "Прередача файлов...").empty());
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "kept.txt"));
  EXPECT_TRUE(fs::is_empty(Inbox("B", "A")));
}

TEST_F(Refused, UnknownLoginIsRefusedBeforeThePassword) {
  ASSERT_NO_FATAL_FAILURE(Run({"Филиал Б", "B", "stranger", "secret"}));
  EXPECT_EQ(LinesOf(Log("B"), "Станция не найдена в списке").size(), 1u);
  EXPECT_EQ(LinesOf(Log("A"), "Вводим логин").size(), 1u);
  EXPECT_TRUE(LinesOf(Log("A"), "Вводим пароль").empty());
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "kept.txt"));
}

}  // namespace
}  // namespace exchange
