// The RFC 2217 port against a server this test plays on a loopback socket:
// what it offers and sends, the time-out contract on data bytes with
// commands among them, and a closed connection as a device gone.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/posix/rfc2217_port.h"
#include "platform/posix/telnet_stream.h"

using namespace brenko;
using namespace brenko::telnet;

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point t) {
  return long(std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The server's end: a listening socket, then the one connection.
class FakeServer {
 public:
  FakeServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener_, 1);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~FakeServer() {
    Close();
    close(listener_);
  }
  std::string Address() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

  // Takes the connection and answers the offer with `answer`.
  void Accept(const Bytes& answer) {
    fd_ = accept(listener_, nullptr, nullptr);
    while (offer_.size() < 15 && Take(5000)) {
    }
    Send(answer);
  }
  void Send(const Bytes& b) { send(fd_, b.data(), b.size(), MSG_NOSIGNAL); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // Reads what the client sent within `ms` into the decoded stream.
  bool Take(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    uint8_t buf[4096];
    ssize_t r = recv(fd_, buf, sizeof buf, 0);
    if (r <= 0) return false;
    if (offer_.size() < 15) {
      offer_.insert(offer_.end(), buf, buf + r);
      return true;
    }
    decoder_.Feed(buf, size_t(r), data, commands);
    return true;
  }
  // Waits until `n` commands (after the offer) have come.
  bool CommandsCame(size_t n) {
    while (commands.size() < n)
      if (!Take(5000)) return false;
    return true;
  }

  Bytes offer_;
  Bytes data;
  std::vector<TelnetCommand> commands;

 private:
  int listener_ = -1, fd_ = -1, port_ = 0;
  TelnetDecoder decoder_;
};

TelnetCommand ComPort(Bytes payload) { return {kSb, kComPort, std::move(payload)}; }

// A port agreed with the server, its read time-outs those the link sets.
std::unique_ptr<SerialPort> OpenAgreed(FakeServer& server) {
  auto accepted = std::async(std::launch::async, [&] { server.Accept(NegotiationBytes(kDo, kComPort)); });
  std::string why;
  auto port = OpenRfc2217Port(server.Address(), &why);
  accepted.get();
  EXPECT_NE(port, nullptr) << why;
  if (port) port->SetTimeouts({50, 1, 50, 1, 50});
  return port;
}

TEST(Rfc2217Port, OffersTheOptionAndOpensOnlyWhenTheServerTakesIt) {
  FakeServer server;
  auto port = OpenAgreed(server);
  ASSERT_NE(port, nullptr);
  Bytes offer = server.offer_;
  for (Bytes one : {NegotiationBytes(kWill, kComPort), NegotiationBytes(kWill, kBinary), NegotiationBytes(kDo, kBinary),
                    NegotiationBytes(kWill, kSuppressGoAhead), NegotiationBytes(kDo, kSuppressGoAhead)})
    EXPECT_NE(std::search(offer.begin(), offer.end(), one.begin(), one.end()), offer.end()) << int(one[1]) << " " << int(one[2]);

  FakeServer refusing;
  auto accepted = std::async(std::launch::async, [&] { refusing.Accept(NegotiationBytes(kDont, kComPort)); });
  std::string why;
  EXPECT_EQ(OpenRfc2217Port(refusing.Address(), &why), nullptr);
  accepted.get();
  EXPECT_EQ(why, refusing.Address() + ": the server refuses the COM-PORT option");

  std::string address = FakeServer().Address();  // its listener is closed again
  EXPECT_EQ(OpenRfc2217Port(address, &why), nullptr);
  EXPECT_EQ(why, address + ": Connection refused");
  EXPECT_EQ(OpenRfc2217Port("rfc2217://nohost", &why), nullptr);
  EXPECT_EQ(why, "rfc2217://nohost: not of the form rfc2217://host:port");
}

TEST(Rfc2217Port, SettingsDtrAndPurgeGoAsComPortCommands) {
  FakeServer server;
  auto port = OpenAgreed(server);
  ASSERT_NE(port, nullptr);
  // 65535 bit/s has 0xFF bytes, doubled inside the subnegotiation.
  // The modem's lines it asks to hear of: carrier detect alone.
  port->Configure({65535, 8, false, 2});
  ASSERT_TRUE(server.CommandsCame(7));
  EXPECT_EQ(server.commands, (std::vector<TelnetCommand>{ComPort({1, 0, 0, 0xFF, 0xFF}), ComPort({2, 8}),
                                                         ComPort({3, 0}), ComPort({4, 2}), ComPort({5, 0}),
                                                         ComPort({5, 13}), ComPort({11, 0x80})}));
  // The server's port does XON/XOFF both ways: the port turns it off, as
  // a local port does; hardware flow control it leaves.
  server.Send(SubnegotiationBytes(kComPort, {105, 2}));
  server.Send(SubnegotiationBytes(kComPort, {105, 15}));
  server.Send(SubnegotiationBytes(kComPort, {105, 3}));
  EXPECT_TRUE(port->PauseForInput(100));
  EXPECT_TRUE(port->SetDtr(false));
  EXPECT_TRUE(port->SetDtr(true));
  port->DiscardInput();
  ASSERT_TRUE(server.CommandsCame(12));
  std::vector<TelnetCommand> after(server.commands.begin() + 7, server.commands.end());
  EXPECT_EQ(after, (std::vector<TelnetCommand>{ComPort({5, 1}), ComPort({5, 14}), ComPort({5, 9}), ComPort({5, 8}),
                                               ComPort({12, 1})}));
  EXPECT_FALSE(server.Take(200));  // nothing answered the hardware flow control
}

TEST(Rfc2217Port, ReadsDataBytesOnlyAndKeepsTheirTimeOuts) {
  FakeServer server;
  auto port = OpenAgreed(server);
  ASSERT_NE(port, nullptr);
  // Data with commands among them: the four data bytes come at once.
  server.Send({'a', 'b', kIac, kWill, 1, kIac, kSb, kComPort, 107, 0x30, kIac, kSe, 'c', kIac, kIac});
  uint8_t buf[16];
  auto t = Clock::now();
  ASSERT_EQ(port->Read(buf, 4), 4);
  EXPECT_LT(MsSince(t), 40);
  EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{'a', 'b', 'c', 0xFF}));
  ASSERT_TRUE(server.CommandsCame(1));
  EXPECT_EQ(server.commands[0], (TelnetCommand{kDont, 1, {}}));  // an option it does not know is refused

  // An IAC at the end of one send and its pair in the next: one 0xFF.
  server.Send({'x', kIac});
  t = Clock::now();
  EXPECT_EQ(port->Read(buf, 10), 1);  // the interval time-out after 'x'
  EXPECT_GE(MsSince(t), 50);
  server.Send({kIac, 'y'});
  EXPECT_EQ(port->Read(buf + 1, 10), 2);
  EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{'x', 0xFF, 'y'}));

  // Commands alone are no bytes: the total time-out runs out (10 + 50 ms).
  server.Send({kIac, kSb, kComPort, 107, 0x30, kIac, kSe});
  t = Clock::now();
  EXPECT_EQ(port->Read(buf, 10), 0);
  EXPECT_GE(MsSince(t), 60);

  // Data bytes 0xFF go out doubled; the count is of data bytes.
  EXPECT_EQ(port->Write(Bytes{1, 0xFF, 0xFF, 2}.data(), 4), 4);
  while (server.data.size() < 4 && server.Take(5000)) {
  }
  EXPECT_EQ(server.data, (Bytes{1, 0xFF, 0xFF, 2}));
  EXPECT_TRUE(port->Flush());
}

TEST(Rfc2217Port, ModemStateNoticesAmongDataAreNoBytes) {
  FakeServer server;
  auto port = OpenAgreed(server);
  ASSERT_NE(port, nullptr);
  // Carrier lost and back, every line and change at once (0xFF, doubled
  // in the subnegotiation), a notice split over two sends.
  server.Send({'a', kIac, kSb, kComPort, 107, 0x08, kIac, kSe, 'b', kIac, kSb, kComPort, 107, 0x88, kIac, kSe});
  server.Send({kIac, kSb, kComPort, 107, kIac});
  server.Send({kIac, kIac, kSe, 'c', kIac, kIac});
  uint8_t buf[8];
  int got = 0;
  while (got < 4)
    if (int r = port->Read(buf + got, 4 - got)) got += r;
    else break;
  EXPECT_EQ(Bytes(buf, buf + got), (Bytes{'a', 'b', 'c', 0xFF}));
  EXPECT_FALSE(port->LineDropped());  // a local port reads carrier from its modem's words alone
  EXPECT_FALSE(server.Take(100));     // and no notice is answered
}

// The server's FLOWCONTROL-SUSPEND holds data back until its RESUME,
// within the write time-out.
TEST(Rfc2217Port, DataWaitsWhileTheServerSuspendsIt) {
  FakeServer server;
  auto port = OpenAgreed(server);
  ASSERT_NE(port, nullptr);
  server.Send(SubnegotiationBytes(kComPort, {108}));
  server.Send({'s'});  // read after the suspension: the port has taken it
  uint8_t buf[4];
  ASSERT_EQ(port->Read(buf, 1), 1);

  const Bytes unit{1, 0xFF, 2, 3};
  auto t = Clock::now();
  EXPECT_EQ(port->Write(unit.data(), 4), 0);
  EXPECT_GE(MsSince(t), 54);  // 4 * 1 + 50 ms
  EXPECT_FALSE(server.Take(200));

  port->SetTimeouts({50, 1, 50, 1, 20000});
  auto written = std::async(std::launch::async, [&] { return port->Write(unit.data(), 4); });
  EXPECT_FALSE(server.Take(200));  // still held
  server.Send(SubnegotiationBytes(kComPort, {109}));
  EXPECT_EQ(written.get(), 4);
  while (server.data.size() < 4 && server.Take(5000)) {
  }
  EXPECT_EQ(server.data, unit);
}

TEST(Rfc2217Port, AClosedConnectionIsADeviceGoneWithItsReason) {
  FakeServer server;
  auto port = OpenAgreed(server);
  ASSERT_NE(port, nullptr);
  server.Send({'z'});
  server.Close();
  uint8_t buf[8];
  EXPECT_EQ(port->Read(buf, 8), 1);  // what came before the close is read
  auto t = Clock::now();
  EXPECT_EQ(port->Read(buf, 8), 0);
  EXPECT_GE(MsSince(t), 50);  // at the pace of the time-outs, not at once
  EXPECT_TRUE(port->DeviceGone());
  EXPECT_TRUE(port->LineDropped());
  EXPECT_EQ(port->WhyGone(), server.Address() + ": the server closed the connection");
  EXPECT_FALSE(port->PauseForInput(100));
  EXPECT_EQ(port->Write(buf, 1), 0);
}

}  // namespace
