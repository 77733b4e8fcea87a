// The TCP line on POSIX: a non-blocking socket waited on with poll().
#include "platform/tcp_stream.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/posix/read_deadline.h"
#include "platform/posix/tcp_connect.h"

namespace brenko {

namespace {

// Flush gives up when the far end has taken nothing for this long.
constexpr uint64_t kFlushStallMs = 10000;

std::string AddressText(const sockaddr_storage& a) {
  char host[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (a.ss_family == AF_INET6) {
    auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    port = ntohs(v6->sin6_port);
    return std::string("[") + host + "]:" + std::to_string(port);
  }
  auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
  inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
  return std::string(host) + ":" + std::to_string(ntohs(v4->sin_port));
}

// Owns the socket and closes it on destruction. Loss is permanent: once Lost() has run, reads and
// writes move no more bytes. Only cut_ and cutAt_ are atomic, for Cut() and CutAt() from other
// threads; lost_ and why_ are plain, so the methods that reach Gone() belong to the one thread
// using the stream.
class PosixTcpStream final : public TcpStream {
 public:
  PosixTcpStream(int fd, std::string peer) : fd_(fd), peer_(std::move(peer)) {}
  ~PosixTcpStream() override { close(fd_); }

  void Configure(const SerialParams&) override {}
  CommTimeouts GetTimeouts() override { return timeouts_; }
  void SetTimeouts(const CommTimeouts& t) override { timeouts_ = t; }

  int Read(uint8_t* buf, int n) override {
    if (n <= 0) return 0;
    const ReadDeadline deadline(timeouts_, n);
    int got = 0;
    uint64_t lastByte = 0;
    for (;;) {
      // Taking comes before any look at the clock, so bytes that have already arrived are returned
      // even when the time-outs allow no waiting.
      const int took = Take(buf + got, n - got);
      if (took > 0) {
        got += took;
        lastByte = DeviceNowMs();
        if (got == n) return got;
      }
      if (deadline.immediate()) return got;
      const uint64_t end = deadline.End(got, lastByte);
      if (Gone()) {
        // A lost line takes as long as a silent one would, up to the cut's deadline, so a caller
        // reading in a loop does not spin. With no end set it returns at once.
        if (end != UINT64_MAX) SleepUntil(std::min(end, CutDeadline()));
        return got;
      }
      if (end != UINT64_MAX && DeviceNowMs() >= end) return got;
      Wait(POLLIN, end);
    }
  }

  int Write(const uint8_t* data, int n) override {
    const CommTimeouts t = timeouts_;
    const bool hasTotal = t.writeTotalMultiplier != 0 || t.writeTotalConstant != 0;
    // Both write values at zero mean no limit. Otherwise 100 bytes with multiplier 2 and constant
    // 500 get 100 * 2 + 500 = 700 ms; the cast makes the product 64-bit, so a large unit cannot
    // wrap it.
    const uint64_t end =
        hasTotal ? DeviceNowMs() + uint64_t(n) * t.writeTotalMultiplier + t.writeTotalConstant : UINT64_MAX;
    int done = 0;
    while (done < n && !Gone()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
      // SIGPIPE, which would by default end the program. A partial send is normal, and the loop
      // goes on from `done`.
      ssize_t w = send(fd_, data + done, size_t(n - done), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) {
        done += int(w);
        continue;
      }
      if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Lost(std::strerror(errno));
        break;
      }
      if (end != UINT64_MAX && DeviceNowMs() >= end) break;
      Wait(POLLOUT, end);
    }
    return done;
  }

  // What was written has been taken by the far end's system.
  bool Flush() override {
    // TIOCOUTQ counts the bytes the far end has not yet acknowledged. Any change in the count
    // restarts the stall clock, so a slow line may take far longer than ten seconds in total; -1
    // makes the first count register as a change.
    int queued = 0, before = -1;
    uint64_t movedAt = DeviceNowMs();
    while (!Gone() && ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) {
      if (queued != before) {
        before = queued;
        movedAt = DeviceNowMs();
      } else if (DeviceNowMs() - movedAt > kFlushStallMs) {
        return false;
      }
      SleepUntil(DeviceNowMs() + 5);
    }
    return !Gone();
  }

  void DiscardInput() override {
    uint8_t chunk[4096];
    // This calls recv() directly, so a close by the far end just ends the loop here; the next
    // Read() meets it again and records the loss.
    while (!Gone() && recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT) > 0) {
    }
  }

  bool PauseForInput(int ms) override {
    if (Gone()) return false;
    pollfd p{fd_, POLLIN, 0};
    // A close by the far end also makes the socket readable, so this can return true with no data
    // waiting; the Read() that follows finds the end. The second Gone() catches a cut or a
    // deadline that came during the wait.
    poll(&p, 1, std::max(0, std::min<int>(ms, MsUntil(CutDeadline()))));
    return !Gone();
  }

  bool DeviceGone() override { return Gone(); }
  bool LineDropped() override { return Gone(); }
  std::string WhyGone() override { return Gone() ? peer_ + ": " + why_ : ""; }
  std::string PeerAddress() override { return peer_; }

  void Cut() override {
    // shutdown() wakes a poll() blocked in another thread. The descriptor itself stays open until
    // the destructor, so its number cannot be reused while that thread still holds it.
    shutdown(fd_, SHUT_RDWR);
    cut_ = true;
  }
  void CutAt(uint64_t deadlineMs) override { cutAt_ = deadlineMs; }

 private:
  uint64_t CutDeadline() const { return cutAt_ ? cutAt_.load() : UINT64_MAX; }

  // Turns a passed deadline or a cut into a recorded loss, on the using thread. It does not ask
  // the socket: a close by the far end shows only after Take() or Write() has run into it.
  bool Gone() {
    if (!lost_ && cutAt_ && DeviceNowMs() >= cutAt_) Lost("the time for it ran out");
    if (!lost_ && cut_) Lost("cut");
    return lost_;
  }

  void Lost(const std::string& why) {
    // The first reason stays; errors that follow from the shutdown below do not replace it.
    if (lost_) return;
    lost_ = true;
    why_ = why;
    shutdown(fd_, SHUT_RDWR);
  }

  // Up to `end` (and never past the cut's deadline) for the socket.
  void Wait(short events, uint64_t end) {
    pollfd p{fd_, events, 0};
    // CutAt() wakes nobody, so an open-ended wait is split into pieces of at most 1000 ms and the
    // caller's loop notices a new deadline on its next round.
    poll(&p, 1, end == UINT64_MAX ? MsUntil(std::min(CutDeadline(), DeviceNowMs() + 1000))
                                  : MsUntil(std::min(end, CutDeadline())));
  }

  // Returns 0 both when nothing is waiting and when the line is lost; Gone() tells which. `n` must
  // be above zero, since recv() of no bytes also returns 0 and would be taken for a close.
  int Take(uint8_t* buf, int n) {
    if (Gone()) return 0;
    ssize_t r = recv(fd_, buf, size_t(n), MSG_DONTWAIT);
    if (r > 0) return int(r);
    if (r == 0) Lost("the far end closed the connection");
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Lost(std::strerror(errno));
    return 0;
  }

  int fd_;
  std::string peer_;
  CommTimeouts timeouts_{};
  std::atomic<bool> cut_{false};
  std::atomic<uint64_t> cutAt_{0};
  bool lost_ = false;
  std::string why_;
};

class PosixListenSocket final : public TcpListenSocket {
 public:
  explicit PosixListenSocket(int fd) : fd_(fd) {}
  ~PosixListenSocket() override { close(fd_); }

  std::unique_ptr<TcpStream> Accept(int ms) override {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return nullptr;
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    // The listening socket is non-blocking, so a connection that vanished after poll() gives an
    // error here instead of a hang. The flags are passed again because on Linux an accepted socket
    // does not inherit them.
    int fd = accept4(fd_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return nullptr;
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    return std::make_unique<PosixTcpStream>(fd, AddressText(from));
  }

  int Port() override {
    sockaddr_storage at{};
    socklen_t len = sizeof at;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len);
    return at.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&at)->sin6_port)
                                    : ntohs(reinterpret_cast<sockaddr_in*>(&at)->sin_port);
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<TcpStream> ConnectTcpStream(const std::string& host, const std::string& port, int timeoutMs,
                                            std::string& why) {
  int fd = ConnectTcp(host, port, timeoutMs, why);
  if (fd < 0) return nullptr;
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  // The name may have several addresses and ConnectTcp() does not say which one accepted, so the
  // socket is asked.
  getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len);
  return std::make_unique<PosixTcpStream>(fd, AddressText(peer));
}

std::unique_ptr<TcpListenSocket> ListenTcp(const std::string& host, const std::string& port, std::string& why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (int e = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); e != 0) {
    why = gai_strerror(e);
    return nullptr;
  }
  // Only the first address found is used: a name with both an IPv6 and an IPv4 address is listened
  // on at one of them.
  int fd = socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
  int on = 1;
  // Has to come before bind(): it lets a restarted program take the port while old connections on
  // it are still in TIME_WAIT.
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 16) != 0) {
    // errno is read before close(), which may change it.
    why = std::strerror(errno);
    if (fd >= 0) close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixListenSocket>(fd);
}

}  // namespace brenko
