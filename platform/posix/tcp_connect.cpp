/*
 * Resolves a host and tries its addresses in turn until one accepts, bounding a non-blocking
 * connect with poll(). A failed attempt closes its own socket and leaves its text in `reason`. The
 * connected descriptor gets its keep-alive settings last and passes to the caller, who has to
 * close it.
 */
#include "platform/posix/tcp_connect.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace brenko {

namespace {

// A silent drop (the server's machine gone) shows within a minute or so
// instead of TCP's two hours.
void KeepAlive(int fd) {
  // The first probe goes out after 30 s of silence, and three unanswered ones 10 s apart end the
  // connection: 30 + 3 * 10 = 60 s.
  int on = 1, idle = 30, interval = 10, count = 3;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A connected non-blocking socket, or -1 with the reason in `reason`.
int ConnectTo(const addrinfo& a, int timeoutMs, std::string& reason) {
  int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  int error = 0;
  if (connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      socklen_t len = sizeof error;
      // poll() reports a refused connection as ready too, so SO_ERROR tells the outcomes apart: 0
      // when connected, else the error code.
      error = poll(&p, 1, timeoutMs) == 1 ? (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len), error) : ETIMEDOUT;
    }
  }
  if (error != 0) {
    reason = std::strerror(error);
    close(fd);
    return -1;
  }
  KeepAlive(fd);
  return fd;
}

}  // namespace

int ConnectTcp(const std::string& host, const std::string& port, int timeoutMs, std::string& reason) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int e = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); e != 0) {
    reason = gai_strerror(e);
    return -1;
  }
  reason = "no address";
  int fd = -1;
  // Each address gets the full `timeoutMs`: three silent ones at 5000 ms take 15 s. `reason` keeps
  // the last failure.
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) fd = ConnectTo(*a, timeoutMs, reason);
  freeaddrinfo(found);
  return fd;
}

}  // namespace brenko
