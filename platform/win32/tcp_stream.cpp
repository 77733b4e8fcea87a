// The TCP line on Windows: a non-blocking Winsock socket waited on with
// WSAPoll. Winsock is started once, by the first use.
#include "platform/tcp_stream.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/clock.h"

namespace brenko {

namespace {

uint64_t NowMs() { return SystemClock().TickMs(); }

// Milliseconds left until `end`: 0 once it has passed, and at most 60 000, so the cast to int
// holds even for UINT64_MAX. Read and Write loop around their waits, so a wait cut at the cap is
// followed by another look at the clock.
int MsUntil(uint64_t end) {
  const uint64_t now = NowMs();
  return now >= end ? 0 : int(std::min<uint64_t>(end - now, 60'000));
}

bool WinsockStarted(std::string& why) {
  static std::once_flag once;
  // Static like the flag: a failed start is not tried again, and each later caller gets the same
  // error from here.
  static int error = 0;
  std::call_once(once, [] {
    WSADATA data;
    error = WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (error) why = "Winsock could not start (" + std::to_string(error) + ")";
  return error == 0;
}

std::string ErrorText(int error) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(error), 0, text,
                 sizeof text, nullptr);
  // System messages end in a line break, which is stripped because callers put the text inside a
  // longer line. A code the system has no text for leaves `s` empty and becomes "error N".
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s.empty() ? "error " + std::to_string(error) : s;
}

// IPv6 addresses go in brackets, since their own colons would run into the one before the port.
// Any other family is read as IPv4, so a zeroed structure gives an all-zero address and port 0.
std::string AddressText(const sockaddr_storage& a) {
  char host[INET6_ADDRSTRLEN] = "?";
  if (a.ss_family == AF_INET6) {
    auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    return std::string("[") + host + "]:" + std::to_string(ntohs(v6->sin6_port));
  }
  auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
  inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
  return std::string(host) + ":" + std::to_string(ntohs(v4->sin_port));
}

// Take and Write depend on this: recv and send must come back with WSAEWOULDBLOCK, or they would
// block past the time-outs and the cut deadline.
void SetNonBlocking(SOCKET s) {
  u_long on = 1;
  ioctlsocket(s, FIONBIO, &on);
}

// A silent drop shows within a minute or so, and frames go without delay.
void TuneForCalls(SOCKET s) {
  BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// The time-out contract of platform/serial_port.h, on the socket.
class WinTcpStream final : public TcpStream {
 public:
  WinTcpStream(SOCKET s, std::string peer) : socket_(s), peer_(std::move(peer)) {}
  ~WinTcpStream() override { closesocket(socket_); }

  void Configure(const SerialParams&) override {}
  CommTimeouts GetTimeouts() override { return timeouts_; }
  // Only stored; Read and Write copy the values on entry, so a change counts from the next call.
  void SetTimeouts(const CommTimeouts& t) override { timeouts_ = t; }

  int Read(uint8_t* buf, int n) override {
    if (n <= 0) return 0;
    const CommTimeouts t = timeouts_;
    const bool hasTotal = t.readTotalMultiplier != 0 || t.readTotalConstant != 0;
    const bool hasInterval = t.readInterval != 0 && t.readInterval != MAXDWORD;
    const bool immediate = t.readInterval == MAXDWORD && !hasTotal;
    // For n = 20, a multiplier of 10 and a constant of 500 the whole read may take 20 * 10 + 500 =
    // 700 ms. With both zero this value goes unused and there is no total limit.
    const uint64_t totalEnd = NowMs() + uint64_t(n) * t.readTotalMultiplier + t.readTotalConstant;
    int got = 0;
    uint64_t lastByte = 0;
    for (;;) {
      const int took = Take(buf + got, n - got);
      if (took > 0) {
        got += took;
        lastByte = NowMs();
        if (got == n) return got;
      }
      if (immediate) return got;
      uint64_t end = hasTotal ? totalEnd : UINT64_MAX;
      // The gap between bytes counts only after the first byte and moves with each arrival: with
      // the total ending at 700, a last byte at 300 and an interval of 50, the read ends at 350.
      if (got > 0 && hasInterval) end = std::min(end, lastByte + t.readInterval);
      if (Gone()) {
        // On a dead line the rest of the time-out is still slept, so a caller that reads in a loop
        // does not spin. A cut deadline already passed makes this 0.
        if (end != UINT64_MAX) Sleep(DWORD(MsUntil(std::min(end, CutDeadline()))));
        return got;
      }
      if (end != UINT64_MAX && NowMs() >= end) return got;
      Wait(POLLRDNORM, end);
    }
  }

  int Write(const uint8_t* data, int n) override {
    const CommTimeouts t = timeouts_;
    const bool hasTotal = t.writeTotalMultiplier != 0 || t.writeTotalConstant != 0;
    const uint64_t end = hasTotal ? NowMs() + uint64_t(n) * t.writeTotalMultiplier + t.writeTotalConstant : UINT64_MAX;
    int done = 0;
    while (done < n && !Gone()) {
      // send may take only part of the data; the loop goes on from `done`. A full send buffer
      // (WSAEWOULDBLOCK) is no loss, only a reason to wait, and the caller sees a time-out or a
      // lost line as a short count.
      int w = send(socket_, reinterpret_cast<const char*>(data + done), n - done, 0);
      if (w > 0) {
        done += w;
        continue;
      }
      const int error = WSAGetLastError();
      if (w == SOCKET_ERROR && error != WSAEWOULDBLOCK && error != WSAEINTR) {
        Lost(ErrorText(error));
        break;
      }
      if (end != UINT64_MAX && NowMs() >= end) break;
      Wait(POLLWRNORM, end);
    }
    return done;
  }

  // Winsock tells nothing of what the far end has taken: once send has
  // taken it, it is the system's to deliver.
  bool Flush() override { return !Gone(); }

  void DiscardInput() override {
    char chunk[4096];
    while (!Gone() && recv(socket_, chunk, sizeof chunk, 0) > 0) {
    }
  }

  bool PauseForInput(int ms) override {
    if (Gone()) return false;
    WSAPOLLFD p{socket_, POLLRDNORM, 0};
    // A negative time would make WSAPoll wait without limit, hence the floor of 0. With ms = 5000
    // and a cut due in 1200 ms, it waits 1200.
    WSAPoll(&p, 1, std::max(0, std::min(ms, MsUntil(CutDeadline()))));
    return !Gone();
  }

  bool DeviceGone() override { return Gone(); }
  bool LineDropped() override { return Gone(); }
  std::string WhyGone() override { return Gone() ? peer_ + ": " + why_ : ""; }
  std::string PeerAddress() override { return peer_; }

  // Sets only the atomic flag and leaves lost_ and why_, which are not atomic, to Gone() in the
  // calls that use the stream. The shutdown ends a poll in progress.
  void Cut() override {
    shutdown(socket_, SD_BOTH);
    cut_ = true;
  }
  void CutAt(uint64_t deadlineMs) override { cutAt_ = deadlineMs; }

 private:
  // Zero in cutAt_ means no deadline; UINT64_MAX then drops out of every std::min.
  uint64_t CutDeadline() const { return cutAt_ ? cutAt_.load() : UINT64_MAX; }

  // More than a query: it turns a passed deadline or a cut into a lasting loss, so later changes
  // to cutAt_ do not revive the line.
  bool Gone() {
    if (!lost_ && cutAt_ && NowMs() >= cutAt_) Lost("the time for it ran out");
    if (!lost_ && cut_) Lost("cut");
    return lost_;
  }

  // The first reason stays. The socket is shut down but closed only by the destructor, so its
  // handle value cannot be reused while this object lives.
  void Lost(const std::string& why) {
    if (lost_) return;
    lost_ = true;
    why_ = why;
    shutdown(socket_, SD_BOTH);
  }

  // Without an end the poll runs in slices of at most a second, so a deadline set by CutAt
  // meanwhile is noticed.
  void Wait(short events, uint64_t end) {
    WSAPOLLFD p{socket_, events, 0};
    WSAPoll(&p, 1, end == UINT64_MAX ? MsUntil(std::min(CutDeadline(), NowMs() + 1000))
                                     : MsUntil(std::min(end, CutDeadline())));
  }

  int Take(uint8_t* buf, int n) {
    if (Gone()) return 0;
    int r = recv(socket_, reinterpret_cast<char*>(buf), n, 0);
    if (r > 0) return r;
    // Zero means end of stream only because `n` is above zero here; Read returns before asking for
    // no bytes.
    if (r == 0) Lost("the far end closed the connection");
    const int error = WSAGetLastError();
    if (r == SOCKET_ERROR && error != WSAEWOULDBLOCK && error != WSAEINTR) Lost(ErrorText(error));
    return 0;
  }

  SOCKET socket_;
  std::string peer_;
  CommTimeouts timeouts_{};
  std::atomic<bool> cut_{false};
  std::atomic<uint64_t> cutAt_{0};
  bool lost_ = false;
  std::string why_;
};

class WinListenSocket final : public TcpListenSocket {
 public:
  explicit WinListenSocket(SOCKET s) : socket_(s) {}
  ~WinListenSocket() override { closesocket(socket_); }

  std::unique_ptr<TcpStream> Accept(int ms) override {
    WSAPOLLFD p{socket_, POLLRDNORM, 0};
    // Null covers both no caller within `ms` and a failed poll.
    if (WSAPoll(&p, 1, ms) != 1) return nullptr;
    sockaddr_storage from{};
    int len = sizeof from;
    SOCKET s = accept(socket_, reinterpret_cast<sockaddr*>(&from), &len);
    if (s == INVALID_SOCKET) return nullptr;
    SetNonBlocking(s);
    TuneForCalls(s);
    return std::make_unique<WinTcpStream>(s, AddressText(from));
  }

  // Asks the system, so after listening on port "0" it gives the port actually chosen.
  int Port() override {
    sockaddr_storage at{};
    int len = sizeof at;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&at), &len);
    return at.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&at)->sin6_port)
                                    : ntohs(reinterpret_cast<sockaddr_in*>(&at)->sin_port);
  }

 private:
  SOCKET socket_;
};

// A connected non-blocking socket, or INVALID_SOCKET with the reason.
SOCKET ConnectTo(const addrinfo& a, int timeoutMs, std::string& why) {
  SOCKET s = socket(a.ai_family, a.ai_socktype, a.ai_protocol);
  if (s == INVALID_SOCKET) {
    why = ErrorText(WSAGetLastError());
    return s;
  }
  SetNonBlocking(s);
  int error = 0;
  if (connect(s, a.ai_addr, int(a.ai_addrlen)) != 0) {
    error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
      WSAPOLLFD p{s, POLLWRNORM, 0};
      int len = sizeof error;
      error = 0;
      // The poll also ends when the connection is refused, so SO_ERROR, not the poll's result,
      // decides whether it succeeded.
      if (WSAPoll(&p, 1, timeoutMs) != 1)
        error = WSAETIMEDOUT;
      else
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len);
    }
  }
  if (error != 0) {
    why = ErrorText(error);
    closesocket(s);
    return INVALID_SOCKET;
  }
  TuneForCalls(s);
  return s;
}

}  // namespace

std::unique_ptr<TcpStream> ConnectTcpStream(const std::string& host, const std::string& port, int timeoutMs,
                                            std::string& why) {
  if (!WinsockStarted(why)) return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int e = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); e != 0) {
    why = ErrorText(e);
    return nullptr;
  }
  why = "no address";
  SOCKET s = INVALID_SOCKET;
  // Each address gets the full time-out: three silent ones at 5000 ms take 15 seconds. `why` keeps
  // the last failure, even when a later address connects, so success shows only in the returned
  // pointer.
  for (addrinfo* a = found; a && s == INVALID_SOCKET; a = a->ai_next) s = ConnectTo(*a, timeoutMs, why);
  freeaddrinfo(found);
  if (s == INVALID_SOCKET) return nullptr;
  sockaddr_storage peer{};
  int len = sizeof peer;
  getpeername(s, reinterpret_cast<sockaddr*>(&peer), &len);
  return std::make_unique<WinTcpStream>(s, AddressText(peer));
}

std::unique_ptr<TcpListenSocket> ListenTcp(const std::string& host, const std::string& port, std::string& why) {
  if (!WinsockStarted(why)) return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (int e = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); e != 0) {
    why = ErrorText(e);
    return nullptr;
  }
  // Only the first address found is listened on.
  SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  // Another program may not take the port over while this one listens.
  BOOL on = TRUE;
  if (s != INVALID_SOCKET) setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  if (s == INVALID_SOCKET || bind(s, found->ai_addr, int(found->ai_addrlen)) != 0 || listen(s, 16) != 0) {
    // Read before closesocket, which may change the last error.
    why = ErrorText(WSAGetLastError());
    if (s != INVALID_SOCKET) closesocket(s);
    s = INVALID_SOCKET;
  }
  freeaddrinfo(found);
  if (s == INVALID_SOCKET) return nullptr;
  // A caller that vanishes between poll and accept must not leave Accept blocked.
  SetNonBlocking(s);
  return std::make_unique<WinListenSocket>(s);
}

}  // namespace brenko
