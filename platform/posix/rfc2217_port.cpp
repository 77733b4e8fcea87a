// The RFC 2217 client: the line's bytes over a telnet connection, its
// settings as COM-PORT subnegotiations, the time-out contract kept on the
// data bytes alone.
#include "platform/posix/rfc2217_port.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/posix/read_deadline.h"
#include "platform/posix/tcp_connect.h"
#include "platform/posix/telnet_stream.h"
#include "platform/tcp_stream.h"

namespace brenko {

using namespace telnet;

namespace {

// How long the connection and the server's answer to the option may take.
constexpr int kConnectMs = 5000;
constexpr int kAgreeMs = 5000;
// Flush waits for the server to take what was sent; it gives up when the
// queue has not moved for this long.
constexpr uint64_t kFlushStallMs = 10000;

// RFC 2217's client commands; the server answers each with it plus 100.
enum ComPortCommand : uint8_t {
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kFlowControlSuspend = 8,
  kFlowControlResume = 9,
  kSetModemStateMask = 11,
  kPurgeData = 12,
  kServerReply = 100,
};
// SET-CONTROL values.
enum : uint8_t {
  kAskOutboundFlow = 0,
  kNoOutboundFlow = 1,
  kXonXoffOutbound = 2,
  kDtrOn = 8,
  kDtrOff = 9,
  kAskInboundFlow = 13,
  kNoInboundFlow = 14,
  kXonXoffInbound = 15,
};
constexpr uint8_t kAskCurrent = 0;
constexpr uint8_t kPurgeReceived = 1;  // what the server holds for us
// The modem state bit for carrier detect (RLSD). A local port reads no
// modem line itself (the modem's "NO CARRIER" ends a call, and a
// pseudo-terminal has no lines at all), so the server is asked for this
// one alone, and its notices are taken out of the data like any command.
constexpr uint8_t kCarrierDetect = 0x80;
// Data goes out in pieces this size, so that a suspension the server sends
// meanwhile holds back the rest of a long unit.
constexpr size_t kDataPiece = 512;

// The stop bits of SerialParams (0 one, 1 one and a half, 2 two) as
// SET-STOPSIZE gives them (1 one, 2 two, 3 one and a half).
uint8_t StopSize(uint8_t stopBits) { return stopBits == 1 ? 3 : stopBits == 2 ? 2 : 1; }

class Rfc2217Port : public SerialPort {
 public:
  Rfc2217Port(int fd, std::string address) : fd_(fd), address_(std::move(address)) {}
  ~Rfc2217Port() override { close(fd_); }

  // Offers COM-PORT, binary both ways and no go-ahead (as ser2net wants),
  // and waits for the server to take the option.
  bool Agree(std::string* why) {
    std::vector<uint8_t> offer;
    for (auto [verb, option] : {std::pair{kWill, kComPort}, {kWill, kBinary}, {kDo, kBinary},
                                {kWill, kSuppressGoAhead}, {kDo, kSuppressGoAhead}}) {
      std::vector<uint8_t> one = NegotiationBytes(verb, option);
      offer.insert(offer.end(), one.begin(), one.end());
    }
    if (!SendAll(offer)) return Fail(why);
    const uint64_t end = DeviceNowMs() + kAgreeMs;
    while (comPort_ == Option::Offered && !gone_ && DeviceNowMs() < end) Receive(MsUntil(end));
    if (comPort_ == Option::Agreed) return true;
    if (!gone_) goneWhy_ = comPort_ == Option::Refused ? "the server refuses the COM-PORT option"
                                                       : "the server did not answer the COM-PORT option";
    return Fail(why);
  }

  void Configure(const SerialParams& p) override {
    const uint32_t b = p.baudRate;
    ComPort(kSetBaudRate, {uint8_t(b >> 24), uint8_t(b >> 16), uint8_t(b >> 8), uint8_t(b)});
    if (p.byteSize >= 5 && p.byteSize <= 8) ComPort(kSetDataSize, {p.byteSize});
    // The parity mode stays as the server's port has it, as a local
    // device keeps its own; asking keeps the exchange symmetrical.
    ComPort(kSetParity, {kAskCurrent});
    if (p.stopBits <= 2) ComPort(kSetStopSize, {StopSize(p.stopBits)});
    // A local port loses XON/XOFF and keeps its hardware flow control:
    // the answers to these questions turn XON/XOFF off where it is on.
    ComPort(kSetControl, {kAskOutboundFlow});
    ComPort(kSetControl, {kAskInboundFlow});
    ComPort(kSetModemStateMask, {kCarrierDetect});
  }

  CommTimeouts GetTimeouts() override { return timeouts_; }
  void SetTimeouts(const CommTimeouts& t) override { timeouts_ = t; }

  int Read(uint8_t* buf, int n) override {
    if (n <= 0) return 0;
    const CommTimeouts t = timeouts_;
    const ReadDeadline deadline(t, n);
    int got = 0;
    uint64_t lastByte = 0;
    for (;;) {
      if (int took = TakeData(buf + got, n - got)) {
        got += took;
        lastByte = DeviceNowMs();
        if (got == n) return got;
      }
      if (deadline.immediate()) {
        if (!gone_) Receive(0);
        return got + TakeData(buf + got, n - got);
      }
      const uint64_t end = deadline.End(got, lastByte);  // counted on data bytes only
      // A dropped connection yields nothing, at the pace of the time-outs.
      if (gone_) {
        if (end != UINT64_MAX) SleepUntil(end);
        return got;
      }
      int wait = -1;
      if (end != UINT64_MAX) {
        if (DeviceNowMs() >= end) return got;
        wait = MsUntil(end);
      }
      Receive(wait);
    }
  }

  // The unit goes out whole unless time runs out; the count is of data
  // bytes, and an escaped 0xFF is never left half sent.
  int Write(const uint8_t* data, int n) override {
    if (n <= 0 || gone_) return 0;
    const CommTimeouts t = timeouts_;
    const bool hasTotal = t.writeTotalMultiplier != 0 || t.writeTotalConstant != 0;
    const uint64_t end = hasTotal ? DeviceNowMs() + uint64_t(n) * t.writeTotalMultiplier + t.writeTotalConstant : UINT64_MAX;
    std::vector<uint8_t> wire;
    AppendEscaped(wire, data, size_t(n));
    size_t sent = SendData(wire.data(), wire.size(), end);
    int whole = 0;  // data bytes whose wire bytes all went out
    size_t at = 0;
    while (whole < n && at + (data[whole] == kIac ? 2 : 1) <= sent) at += data[whole++] == kIac ? 2 : 1;
    if (at < sent) {  // the first half of a doubled 0xFF went out
      sent += SendUntil(wire.data() + sent, 1, UINT64_MAX);
      ++whole;
    }
    return whole;
  }

  // What was sent has reached the server (TCP has no word for "on the
  // line"; the server's own buffer is as a UART's FIFO).
  bool Flush() override {
    int queued = 0, before = -1;
    uint64_t movedAt = DeviceNowMs();
    while (!gone_ && ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) {
      if (queued != before) {
        before = queued;
        movedAt = DeviceNowMs();
      } else if (DeviceNowMs() - movedAt > kFlushStallMs) {
        return false;
      }
      Receive(5);  // the server's answers keep coming meanwhile
    }
    return !gone_;
  }

  // The server drops what it holds for us, and so do we: what has come
  // and what is in the socket now.
  void DiscardInput() override {
    ComPort(kPurgeData, {kPurgeReceived});
    while (!gone_ && Receive(0)) {
    }
    data_.clear();
    dataAt_ = 0;
  }

  bool PauseForInput(int ms) override {
    const uint64_t end = DeviceNowMs() + uint64_t(std::max(ms, 0));
    while (dataAt_ == data_.size() && !gone_) {
      int wait = MsUntil(end);
      if (!Receive(wait) && wait == 0) break;
    }
    return !gone_ || dataAt_ < data_.size();
  }

  bool DeviceGone() override { return gone_; }
  bool LineDropped() override { return gone_; }
  std::string WhyGone() override { return gone_ ? address_ + ": " + goneWhy_ : ""; }

  bool SetDtr(bool on) override {
    ComPort(kSetControl, {on ? kDtrOn : kDtrOff});
    return !gone_;
  }

 private:
  enum class Option { Offered, Agreed, Refused };

  bool Fail(std::string* why) {
    if (why) *why = address_ + ": " + goneWhy_;
    return false;
  }

  void Lost(const std::string& reason) {
    if (gone_) return;
    gone_ = true;
    goneWhy_ = reason;
  }

  void ComPort(uint8_t command, const std::vector<uint8_t>& value) {
    std::vector<uint8_t> payload{command};
    for (uint8_t b : value) payload.push_back(b);
    SendAll(SubnegotiationBytes(kComPort, payload));
  }

  bool SendAll(const std::vector<uint8_t>& bytes) {
    return SendUntil(bytes.data(), bytes.size(), UINT64_MAX) == bytes.size();
  }

  // Sends until all is out, the time is up or the connection drops.
  size_t SendUntil(const uint8_t* bytes, size_t n, uint64_t end) {
    size_t done = 0;
    while (done < n && !gone_) {
      ssize_t w = send(fd_, bytes + done, n - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) {
        done += size_t(w);
        continue;
      }
      if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Lost(std::strerror(errno));
        break;
      }
      if (end != UINT64_MAX && DeviceNowMs() >= end) break;
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, end == UINT64_MAX ? 1000 : MsUntil(end));
    }
    return done;
  }

  // Sends while the server lets data come, until all is out or the time is
  // up; a suspension is waited out within the same time.
  size_t SendData(const uint8_t* bytes, size_t n, uint64_t end) {
    size_t done = 0;
    while (done < n && !gone_) {
      while (!gone_ && Receive(0)) {
      }
      if (!AwaitResume(end)) break;
      size_t piece = std::min(kDataPiece, n - done);
      piece += HalfPairAtEnd(bytes + done, piece);  // a command may follow while suspended
      const size_t took = SendUntil(bytes + done, piece, end);
      done += took;
      if (took < piece) break;
    }
    return done;
  }

  // 1 when `n` escaped bytes that start at a pair's boundary end in the
  // first half of a doubled 0xFF, else 0.
  static size_t HalfPairAtEnd(const uint8_t* bytes, size_t n) {
    size_t run = 0;
    while (run < n && bytes[n - 1 - run] == kIac) ++run;
    return run % 2;
  }

  // False when the time ran out or the connection dropped while the
  // server still held data back.
  bool AwaitResume(uint64_t end) {
    while (suspended_ && !gone_) {
      if (end != UINT64_MAX && DeviceNowMs() >= end) return false;
      Receive(end == UINT64_MAX ? -1 : MsUntil(end));
    }
    return !gone_;
  }

  // Waits up to `ms` (-1: for ever) for the server, and takes in what it
  // sent. False when nothing came.
  bool Receive(int ms) {
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, ms);
    if (ready <= 0) return false;
    uint8_t chunk[4096];
    ssize_t r = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (r == 0) Lost("the server closed the connection");
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Lost(std::strerror(errno));
    if (r <= 0) return false;
    if (dataAt_ == data_.size()) {
      data_.clear();
      dataAt_ = 0;
    }
    std::vector<TelnetCommand> commands;
    decoder_.Feed(chunk, size_t(r), data_, commands);
    for (const TelnetCommand& c : commands) Answer(c);
    return true;
  }

  int TakeData(uint8_t* buf, int n) {
    size_t take = std::min(size_t(n), data_.size() - dataAt_);
    std::memcpy(buf, data_.data() + dataAt_, take);
    dataAt_ += take;
    return int(take);
  }

  // What we offered at the start is not offered again (RFC 854: no answer
  // to a request for the state already in force); anything else is refused.
  void Answer(const TelnetCommand& c) {
    const bool ours = c.option == kComPort || c.option == kBinary || c.option == kSuppressGoAhead;
    if (c.verb == kDo && c.option == kComPort) comPort_ = Option::Agreed;
    if (c.verb == kDont && c.option == kComPort) comPort_ = Option::Refused;
    if (c.verb == kDo && !ours) SendAll(NegotiationBytes(kWont, c.option));
    if (c.verb == kWill && !ours) SendAll(NegotiationBytes(kDont, c.option));
    if (c.verb == kSb && c.option == kComPort) AnswerComPort(c.payload);
  }

  void AnswerComPort(const std::vector<uint8_t>& payload) {
    if (payload.size() == 1 && payload[0] == kServerReply + kFlowControlSuspend) suspended_ = true;
    if (payload.size() == 1 && payload[0] == kServerReply + kFlowControlResume) suspended_ = false;
    if (payload.size() != 2 || payload[0] != kServerReply + kSetControl) return;
    if (payload[1] == kXonXoffOutbound) ComPort(kSetControl, {kNoOutboundFlow});
    if (payload[1] == kXonXoffInbound) ComPort(kSetControl, {kNoInboundFlow});
  }

  int fd_;
  std::string address_;
  CommTimeouts timeouts_{};
  TelnetDecoder decoder_;
  std::vector<uint8_t> data_;  // data bytes come and not yet read, from dataAt_
  size_t dataAt_ = 0;
  Option comPort_ = Option::Offered;
  bool suspended_ = false;  // the server's FLOWCONTROL-SUSPEND, until its RESUME
  bool gone_ = false;
  std::string goneWhy_;
};

}  // namespace

bool IsRfc2217Address(const std::string& device) {
  return device.compare(0, sizeof kRfc2217Scheme - 1, kRfc2217Scheme) == 0;
}

std::unique_ptr<SerialPort> OpenRfc2217Port(const std::string& address, std::string* why) {
  std::string host, port, reason;
  if (!SplitHostPort(address.substr(sizeof kRfc2217Scheme - 1), host, port)) {
    if (why) *why = address + ": not of the form rfc2217://host:port";
    return nullptr;
  }
  int fd = ConnectTcp(host, port, kConnectMs, reason);
  if (fd < 0) {
    if (why) *why = address + ": " + reason;
    return nullptr;
  }
  auto device = std::make_unique<Rfc2217Port>(fd, address);
  if (!device->Agree(why)) return nullptr;
  return device;
}

}  // namespace brenko
