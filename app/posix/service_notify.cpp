#include "app/posix/service_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace brenko {

namespace {

// A notice is one datagram to the socket systemd names in NOTIFY_SOCKET: a
// path, or an abstract name written with a leading '@'. Sent here rather
// than through libsystemd, which with the compressors it loads kept some
// 650 KB resident in every copy of the program for these two messages.
// A failure to reach systemd changes nothing in the program's work; systemd
// itself notices a service that never reports readiness.
void Notify(const char* message) {
  const char* name = std::getenv("NOTIFY_SOCKET");
  sockaddr_un address{};
  const size_t length = name ? std::strlen(name) : 0;
  if (length < 2 || length >= sizeof address.sun_path || (name[0] != '/' && name[0] != '@')) return;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, name, length);
  if (name[0] == '@') address.sun_path[0] = '\0';
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sendto(fd, message, std::strlen(message), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
         socklen_t(offsetof(sockaddr_un, sun_path) + length));
  close(fd);
}

}  // namespace

void NotifyServiceReady() { Notify("READY=1"); }

void NotifyServiceStopping() { Notify("STOPPING=1"); }

}  // namespace brenko
