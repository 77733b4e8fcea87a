// Two stations of ours over modemsim, every byte of the line captured: a
// secure call delivers the file, and neither the password nor any run of
// the file's bytes crosses the line in clear. A station set to require
// secure calls refuses one that cannot be, and says so.
#include "exchange_world.h"
#include "tools/modemsim/capture.h"

namespace exchange {
namespace {

class SecureCapture : public World {};

// Both directions of every call, joined.
std::string LineBytes(const std::string& capture) {
  bool complete = false;
  std::string all;
  for (const modemsim::CapturedChunk& c : modemsim::ReadCaptureFile(capture, &complete)) all += c.data;
  EXPECT_TRUE(complete);
  return all;
}

TEST_F(SecureCapture, NeitherThePasswordNorTheFileCrossesInClear) {
  const std::string capture = (Root() / "line.cap").string();
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}, {"--capture", capture}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B", "branch", "s3cret-passw0rd"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "s3cret-passw0rd", ""}}));
  const std::string file = RandomBytes(40000, 17);
  WriteWholeFile(Outbox("A", "B") / "report.bin", file);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "report.bin", file, 240s));
  ASSERT_TRUE(WaitForGone(Outbox("A", "B") / "report.bin"));
  EXPECT_EQ(LinesOf(Log("A"), "Вызов защищен").size(), 1u) << Log("A");
  EXPECT_EQ(LinesOf(Log("B"), "Вызов защищен").size(), 1u) << Log("B");
  Stop("A");
  Stop("B");

  const std::string line = LineBytes(capture);
  EXPECT_GT(line.size(), file.size());
  EXPECT_EQ(line.find("s3cret-passw0rd"), std::string::npos);
  EXPECT_NE(line.find("branch"), std::string::npos) << "the login travels as always";
  size_t runs = 0;
  for (size_t at = 0; at + 32 <= file.size(); ++at)
    runs += line.find(file.substr(at, 32)) != std::string::npos;
  EXPECT_EQ(runs, 0u) << "32-byte runs of the file found on the line";
}

TEST_F(SecureCapture, ARequiredSecureCallRefusesAStationThatCannot) {
  basicProtocol = true;  // A speaks only the basic protocol
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B", "branch", "s3cret-passw0rd"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "s3cret-passw0rd", ""}}));
  ASSERT_NO_FATAL_FAILURE(Tool("B", {"station", "edit", "1", "secure=required"}));
  WriteWholeFile(Outbox("A", "B") / "kept.txt", "stays\n");
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  basicProtocol = false;
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_TRUE(WaitForLog("B", "Незащищенный вызов отклонен", 1, 120s)) << Log("B");
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "kept.txt"));
  EXPECT_TRUE(fs::is_empty(Inbox("B", "A")));
}

}  // namespace
}  // namespace exchange
