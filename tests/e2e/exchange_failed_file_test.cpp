// A file that fails ends the call: the files before it are delivered and
// deleted, it stays, and no end-of-files frame is sent.
#include "exchange_world.h"
#include "link/store/partial_file.h"

using namespace brenko;

namespace exchange {
namespace {

class FailedFile : public World {};

TEST_F(FailedFile, SecondFileFailingStaysAndNoEndOfFilesFrame) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "600"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  const std::string first = RandomBytes(150000, 2), second = "not stored now\n";
  WriteWholeFile(Outbox("A", "B") / "first.bin", first);
  // B cannot keep the second file just now: a directory stands where its
  // partial would grow.
  fs::create_directories(Inbox("B", "A") / kPartialDirName /
                         PartialFileName("second.bin", int32_t(second.size())));
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  // Once the first file is on its way, the second one joins it.
  ASSERT_TRUE(WaitForLog("B", "first.bin"));
  WriteWholeFile(Outbox("A", "B") / "second.bin", second);

  ASSERT_TRUE(WaitForLog("A", "Файл передан неудачно"));
  EXPECT_TRUE(WaitForFile(Inbox("B", "A") / "first.bin", first, 10s));
  EXPECT_FALSE(fs::exists(Outbox("A", "B") / "first.bin"));
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "second.bin"));
  EXPECT_FALSE(fs::exists(Inbox("B", "A") / "second.bin"));
  EXPECT_TRUE(WaitUntil([&] { return Shown("A", "Файл передан неудачно"); }, 10s));

  std::string a = Log("A");
  EXPECT_EQ(LinesOf(a, "Файл передан успешно").size(), 1u);
  EXPECT_TRUE(LinesOf(a, "Больше нет").empty());
  EXPECT_EQ(LinesOf(Log("B"), "Ошибка создания файла").size(), 1u);
  EXPECT_TRUE(WaitUntil([&] { return LineLog().find("call 1 ended") != std::string::npos; }, 60s));
}

}  // namespace
}  // namespace exchange
