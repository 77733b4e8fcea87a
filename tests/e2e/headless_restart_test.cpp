// The service as an unprivileged user, as systemd runs it: stopped and
// started again, idle or in a call, it opens its port again; a port busy at
// start is opened once it is free, and nothing is dialled before.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "exchange_world.h"

namespace exchange {
namespace {

class Restart : public World {
 protected:
  // Root hides the fault (it may open a tty in exclusive mode): as root,
  // the stations run as nobody; as anyone else, as that user.
  void SetUp() override {
    World::SetUp();
    if (!RunStationsAsNobody()) GTEST_SKIP() << "running as root and there is no user nobody:nogroup to run as";
  }
  // The modem saw its port opened `count` times.
  bool PortOpened(const std::string& number, int count) {
    return WaitUntil([&] {
      int n = 0;
      for (const std::string& line : CommandsOf(number)) n += line == "port opened";
      return n >= count;
    }, 60s);
  }
};

TEST_F(Restart, StoppedIdleOrInACallTheServiceOpensItsPortAgain) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  ASSERT_NO_FATAL_FAILURE(HandOver({"A", "B"}));
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_TRUE(PortOpened("101", 1)) << Program("A").Errors();

  // Idle.
  Stop("A");
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(PortOpened("101", 2)) << Program("A").Errors();

  // In a call: A is sending B a file when it stops.
  const std::string file = RandomBytes(300000, 7);
  WriteWholeFile(Outbox("A", "B") / "big.bin", file);
  ASSERT_NO_FATAL_FAILURE(HandOver({}));
  ASSERT_TRUE(WaitUntil([&] { return PartialBytes(Inbox("B", "A")) > 0; }, 120s)) << Program("A").Errors();
  Stop("A");
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(PortOpened("101", 3)) << Program("A").Errors();
  EXPECT_TRUE(WaitForFile(Inbox("B", "A") / "big.bin", file)) << Program("A").Errors();
  EXPECT_EQ(Program("A").Errors().find("cannot be opened"), std::string::npos) << Program("A").Errors();
}

TEST_F(Restart, APortBusyAtStartIsOpenedOnceFreeAndNothingIsDialledBefore) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  WriteWholeFile(Outbox("A", "B") / "report.txt", "waits for the port\n");
  ASSERT_NO_FATAL_FAILURE(HandOver({"A", "B"}));
  // Another program holds A's port in exclusive mode.
  int holder = open(ModemPath("A").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  // Standard error is a pipe here, not the journal: no level prefixes.
  const std::string told = "the serial port COM1 cannot be opened (" + ModemPath("A").string() +
                           ": Device or resource busy); trying again every 5 s";
  ASSERT_TRUE(Program("A").WaitForError(told, 60s)) << Program("A").Errors();

  // Check ticks come every second, the file waits, and no call starts.
  EXPECT_FALSE(WaitForLog("A", "Набор номера...", 1, 8s)) << Log("A");
  ioctl(holder, TIOCNXCL);
  close(holder);
  ASSERT_TRUE(Program("A").WaitForError("the serial port COM1 is open", 30s)) << Program("A").Errors();
  EXPECT_TRUE(WaitForFile(Inbox("B", "A") / "report.txt", "waits for the port\n", 120s)) << Program("A").Errors();
  std::string errors = Program("A").Errors();
  EXPECT_EQ(errors.find("dial attempt"), std::string::npos) << errors;
  for (const char* prefix : {"<3>", "<4>", "<6>"}) EXPECT_EQ(errors.find(prefix), std::string::npos) << errors;
  EXPECT_EQ(errors.find("no connection with station"), std::string::npos) << errors;
}

}  // namespace
}  // namespace exchange
