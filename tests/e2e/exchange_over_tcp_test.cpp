// Two headless stations that call each other over TCP on loopback: each
// listens (tcpListen) and has the other's phone as tcp:127.0.0.1:port, so
// files flow both ways with no modem command at all, and each call is
// secure. Their modems stay on the simulated line, answering.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "exchange_world.h"

namespace exchange {
namespace {

// A port nobody listens on now (the system's choice, let go again).
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    a.sin_port = 0;
  close(fd);
  return ntohs(a.sin_port);
}

class OverTcp : public World {};

TEST_F(OverTcp, StationsCallEachOtherOverTcpAndFilesFlowBothWays) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "3"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A"}}, {{"retryPause", "7"}}));
  const std::map<std::string, int> ports = {{"A", FreePort()}, {"B", FreePort()}};
  for (const auto& [station, other] : {std::pair{"A", "B"}, {"B", "A"}}) {
    ASSERT_NO_FATAL_FAILURE(Tool(station, {"set", "tcpListen", "127.0.0.1:" + std::to_string(ports.at(station))}));
    ASSERT_NO_FATAL_FAILURE(Tool(station, {"station", "edit", "1", "tcpPairing=1",
                                           "phone=tcp:127.0.0.1:" + std::to_string(ports.at(other))}));
  }
  std::string toB = RandomBytes(60000, 3), toA = RandomBytes(30000, 4);
  for (int b = 0; b < 256; ++b) toB[size_t(b)] = toA[size_t(b)] = char(b);
  toB.append(300, char(0xFF));
  WriteWholeFile(Outbox("A", "B") / "to-b.bin", toB);
  WriteWholeFile(Outbox("B", "A") / "to-a.bin", toA);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "to-b.bin", toB, 120s));
  ASSERT_TRUE(WaitForFile(Inbox("A", "B") / "to-a.bin", toA, 120s));
  EXPECT_TRUE(WaitForGone(Outbox("A", "B") / "to-b.bin"));
  EXPECT_TRUE(WaitForGone(Outbox("B", "A") / "to-a.bin"));
  for (const char* station : {"A", "B"}) {
    EXPECT_TRUE(WaitForLog(station, "Вызов защищен")) << station;
    EXPECT_GE(LinesOf(Log(station), "CONNECT TCP").size(), 1u) << station;
    EXPECT_NE(Program(station).Errors().find("call over TCP from station"), std::string::npos) << station;
    // The listener's call is in the history as line 0's, beside the modem lines'.
    EXPECT_TRUE(WaitUntil([&] {
      return ReadWholeFile(Dir(station) / "calls.jsonl").find("\"line\":0,\"direction\":\"in\"") != std::string::npos;
    }, 30s)) << station;
  }
  // Neither modem was told to dial, nor to hang up a call.
  for (const char* number : {"101", "202"}) {
    EXPECT_FALSE(CommandsOf(number).empty()) << number << ": its set-up to answer is in the transcript";
    for (const std::string& command : CommandsOf(number)) {
      EXPECT_EQ(command.find("ATD"), std::string::npos) << number << ": " << command;
      EXPECT_EQ(command.find("ATH"), std::string::npos) << number << ": " << command;
    }
  }
}

}  // namespace
}  // namespace exchange
