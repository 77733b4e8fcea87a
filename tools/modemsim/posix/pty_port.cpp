// Pseudo-terminals for the modems: openpty, raw mode, symlinks.
#include "tools/modemsim/pty_port.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace modemsim {
namespace {

std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

bool PointLink(const std::string& link, const std::string& target, std::string& error) {
  struct stat info {};
  if (lstat(link.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
    error = link + " exists and is not a symlink";
    return false;
  }
  // A new link renamed over the old one: the path never points nowhere.
  std::string temporary = link + ".modemsim-" + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) {
    error = Failure("symlink " + link);
    return false;
  }
  if (rename(temporary.c_str(), link.c_str()) != 0) {
    error = Failure("rename to " + link);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<PtyPort> PtyPort::Create(const std::string& link, std::string& error) {
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    error = Failure("openpty");
    return nullptr;
  }
  // Raw from the start: programs that never set termios (socat, sz) must see
  // the bytes unchanged. The setting stays with the pty when the slave is
  // closed and opened again.
  termios raw {};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  // Holding the slave open would hide every program's close from us.
  close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  if (!PointLink(link, name, error)) {
    close(master);
    return nullptr;
  }
  return std::unique_ptr<PtyPort>(new PtyPort(master, name, link));
}

PtyPort::PtyPort(int master, std::string slave, std::string link)
    : master_(master), slave_(std::move(slave)), link_(std::move(link)) {}

PtyPort::~PtyPort() {
  char target[256] = {};
  ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
  if (n > 0 && slave_ == std::string(target, n)) unlink(link_.c_str());
  close(master_);
}

PtyPort::ReadResult PtyPort::Read(std::string& out) {
  char buffer[4096];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) {
    out.append(buffer, n);
    return ReadResult::kData;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return ReadResult::kNothing;
  return ReadResult::kClosed;  // EIO: the last holder of the slave closed it
}

void PtyPort::Write(std::string& pending) {
  while (!pending.empty()) {
    ssize_t n = write(master_, pending.data(), pending.size());
    if (n <= 0) return;  // full for now, or the slave has gone (seen as a hang-up)
    pending.erase(0, n);
  }
}

// Bytes left by a program that opened, wrote and closed between two looks
// count as an opening, so that they are read and acted on like a modem would.
bool PtyPort::SlaveClosed() const {
  pollfd p{master_, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) && !(p.revents & POLLIN);
}

// The master reads the slave's termios.
bool PtyPort::DtrLow() const {
  termios t {};
  return tcgetattr(master_, &t) == 0 && cfgetospeed(&t) == B0;
}

void PtyPort::ResetForNextProgram() {
  int slave = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return;
  tcflush(slave, TCIFLUSH);
  // A program that left the line cooked, with echo on, would have the next
  // one's modem hear its own replies as commands.
  termios raw {};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  // Nor may a program that ended with DTR low leave it low for the next.
  if (cfgetospeed(&raw) == B0) cfsetospeed(&raw, B38400);
  tcsetattr(slave, TCSANOW, &raw);
  close(slave);
}

}  // namespace modemsim
