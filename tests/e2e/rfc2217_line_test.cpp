// A station whose modem is a network serial port: Debian's ser2net serves
// the modem simulator's pty over RFC 2217 on a loopback port, and the
// station's ports file names rfc2217://127.0.0.1:PORT. The other station
// keeps its plain pty. Files with every byte value (runs of 0xFF among
// them, the telnet escape) cross both ways, and a connection cut in the
// middle of a file is a dropped line: the next call resumes it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "exchange_world.h"

namespace exchange {
namespace {

constexpr char kSer2net[] = "/usr/sbin/ser2net";

// A loopback port nobody listens on now.
int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// Every byte value several times over, runs of 0xFF of every length up to
// a few hundred (odd and even, so a doubled pair falls across reads and
// frames everywhere), and random bytes between.
std::string EveryByteValue(unsigned seed, size_t randomBytes) {
  std::string s;
  for (int round = 0; round < 4; ++round)
    for (int v = 0; v < 256; ++v) s.push_back(char(v));
  for (int run = 1; run <= 300; run += 7) {
    s.append(size_t(run), '\xFF');
    s.push_back(char(run));
  }
  return s + RandomBytes(randomBytes, seed);
}

class Rfc2217Line : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    if (access(kSer2net, X_OK) != 0) GTEST_SKIP() << kSer2net << " is not installed (scripts/setup)";
    if (!RunStationsAsNobody()) GTEST_SKIP() << "running as root and there is no user nobody:nogroup to run as";
  }
  void TearDown() override {
    if (HasFailure() && server_) std::fprintf(stderr, "---- ser2net\n%s%s", server_->Output().c_str(),
                                              server_->Errors().c_str());
    server_.reset();
    World::TearDown();
  }

  // Station A reaches its modem through ser2net; B opens its pty.
  void StartLines() {
    ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
    port_ = FreeLoopbackPort();
    ASSERT_GT(port_, 0);
    WriteWholeFile(Root() / "ser2net.yaml",
                   "%YAML 1.1\n---\n"
                   "connection: &station-a\n"
                   "  accepter: telnet(rfc2217),tcp,127.0.0.1," + std::to_string(port_) + "\n"
                   "  enable: on\n"
                   "  options:\n"
                   "    kickolduser: true\n"
                   "  connector: serialdev," + ModemPath("A").string() + ",57600n81,local\n");
    WriteWholeFile(Dir("A") / "xdg" / "brenko-terminal" / "ports",
                   "COM1=rfc2217://127.0.0.1:" + std::to_string(port_) + "\n");
    ASSERT_NO_FATAL_FAILURE(StartServer());
  }

  // In the foreground, no UUCP lock files (the pty is the test's own).
  void StartServer() {
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{kSer2net, "-n", "-u", "-c", (Root() / "ser2net.yaml").string(), "-P",
                                 (Root() / "ser2net.pid").string()},
        Root().string());
    ASSERT_TRUE(WaitUntil([&] { return Accepts(port_) || !server_->Running(); }, 60s));
    ASSERT_TRUE(server_->Running()) << server_->Errors();
  }

  // The station's console (the journal) holds `text`.
  bool Told(const std::string& station, const std::string& text) {
    return (Program(station).Output() + Program(station).Errors()).find(text) != std::string::npos;
  }

  std::string Address() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

  int port_ = 0;
  std::unique_ptr<ChildProcess> server_;
};

TEST_F(Rfc2217Line, FilesWithEveryByteValueCrossBothWays) {
  ASSERT_NO_FATAL_FAILURE(StartLines());
  // Different pauses, so that two calls that meet on the line do not meet again.
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "3"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A"}}, {{"retryPause", "25"}}));
  for (const char* station : {"A", "B"})
    ASSERT_NO_FATAL_FAILURE(Tool(station, {"station", "edit", "1", "sendOnAnswer=0"}));
  const std::string toB = EveryByteValue(7, 30000), toA = EveryByteValue(8, 20000);
  WriteWholeFile(Outbox("A", "B") / "to-b.bin", toB);
  WriteWholeFile(Outbox("B", "A") / "to-a.bin", toA);
  ASSERT_NO_FATAL_FAILURE(HandOver({"B"}));
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "to-b.bin", toB, 400s));
  ASSERT_TRUE(WaitForFile(Inbox("A", "B") / "to-a.bin", toA, 400s));
  EXPECT_TRUE(WaitForGone(Outbox("A", "B") / "to-b.bin"));
  EXPECT_TRUE(WaitForGone(Outbox("B", "A") / "to-a.bin"));
  // Each station placed a call of its own: modem 101 dialled 202 and back.
  std::vector<std::string> a = CommandsOf("101"), b = CommandsOf("202");
  EXPECT_NE(std::find_if(a.begin(), a.end(), [](const std::string& c) { return c.find("202") != std::string::npos && c.find("ATD") != std::string::npos; }), a.end());
  EXPECT_NE(std::find_if(b.begin(), b.end(), [](const std::string& c) { return c.find("101") != std::string::npos && c.find("ATD") != std::string::npos; }), b.end());
}

TEST_F(Rfc2217Line, ACutConnectionIsADroppedLineAndTheNextCallResumes) {
  ASSERT_NO_FATAL_FAILURE(StartLines());
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "3"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  const std::string big = EveryByteValue(9, 400000);
  WriteWholeFile(Outbox("A", "B") / "big.bin", big);
  ASSERT_NO_FATAL_FAILURE(HandOver({"B"}));
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  // Part of the file is stored, then the server goes away mid-file.
  ASSERT_TRUE(WaitUntil([&] { return PartialBytes(Inbox("B", "A")) > 60000; }, 300s));
  EXPECT_NE(server_->Stop(SIGKILL), -1);
  const uintmax_t held = PartialBytes(Inbox("B", "A"));
  ASSERT_LT(held, big.size());

  // The call ends as on a lost carrier (not once the transfer's patience
  // runs out), and the station tells the dropped line with its address and
  // why: a close, or a reset when the killed server still held unread bytes.
  ASSERT_TRUE(WaitForLog("A", "Нет несущей, передача прервана", 1, 90s));
  const std::string gone = "the serial port COM1 is gone (" + Address() + ": ";
  ASSERT_TRUE(WaitUntil([&] { return Told("A", gone); }, 90s)) << Program("A").Output() << Program("A").Errors();
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "big.bin"));

  // The server comes back; the station opens its port again and the next
  // call carries the rest.
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "big.bin", big, 300s));
  EXPECT_TRUE(WaitForGone(Outbox("A", "B") / "big.bin"));
  EXPECT_TRUE(Told("A", "the serial port COM1 is open"));

  // The second call carried the rest of the file, not all of it again.
  std::string transcript;
  ASSERT_TRUE(WaitUntil([&] { return BytesSent(transcript = LineLog(), 2, "101") >= 0; }, 60s));
  long long resent = BytesSent(transcript, 2, "101");
  EXPECT_LT(resent, (long long)(big.size() - held) + 60000) << "held " << held;
}

}  // namespace
}  // namespace exchange
