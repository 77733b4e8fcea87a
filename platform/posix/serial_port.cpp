// Serial devices on POSIX: termios raw mode, the time-outs emulated with poll().
#include "platform/serial_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/posix/port_names.h"
#include "platform/posix/read_deadline.h"
#include "platform/posix/rfc2217_port.h"
#include "platform/posix/serial_termios.h"

namespace brenko {

namespace {

class PosixSerialPort : public SerialPort {
 public:
  PosixSerialPort(int fd, const termios& original, std::string path, dev_t device)
      : fd_(fd), original_(original), path_(std::move(path)), device_(device) {}

  ~PosixSerialPort() override {
    tcsetattr(fd_, TCSANOW, &original_);
    LetOthersOpen();
    close(fd_);  // also drops the flock
  }

  // The exclusive mode belongs to the tty, not to this handle: a
  // pseudo-terminal whose far end stays open keeps it after our close, and
  // the next open by anyone but root fails with EBUSY.
  void LetOthersOpen() override { ioctl(fd_, TIOCNXCL); }

  // A device with no modem-control lines (a pseudo-terminal) takes the
  // termios hang-up instead: output speed B0 while DTR is to be low, the
  // settings it had once it is raised again.
  bool SetDtr(bool on) override {
    int dtr = TIOCM_DTR;
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &dtr) == 0) return true;
    if (errno != ENOTTY && errno != EINVAL) return false;
    if (!on) {
      termios hungUp;
      if (tcgetattr(fd_, &beforeHangUp_) != 0) return false;
      hungUp = beforeHangUp_;
      cfsetospeed(&hungUp, B0);
      heldLow_ = tcsetattr(fd_, TCSANOW, &hungUp) == 0;
      return heldLow_;
    }
    if (!heldLow_) return true;
    heldLow_ = false;
    return tcsetattr(fd_, TCSANOW, &beforeHangUp_) == 0;
  }

  void Configure(const SerialParams& p) override {
    termios t;
    if (tcgetattr(fd_, &t) != 0) return;
    ApplySerialParams(t, p);
    tcsetattr(fd_, TCSANOW, &t);
  }

  CommTimeouts GetTimeouts() override { return timeouts_; }
  void SetTimeouts(const CommTimeouts& t) override { timeouts_ = t; }

  int Read(uint8_t* buf, int n) override {
    if (n <= 0) return 0;
    const CommTimeouts t = timeouts_;
    const ReadDeadline deadline(t, n);
    int got = 0;
    uint64_t lastByte = 0;
    bool hungUp = false;
    for (;;) {
      ssize_t r = read(fd_, buf + got, size_t(n - got));
      if (r > 0) {
        got += int(r);
        lastByte = DeviceNowMs();
        if (got == n) return got;
        continue;
      }
      if (r < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) return got;
      if (deadline.immediate()) return got;

      const uint64_t end = deadline.End(got, lastByte);
      // A line with no other end yields nothing; keep the time-out the
      // callers pace themselves by instead of returning at once.
      if (hungUp) {
        if (end != UINT64_MAX) SleepUntil(end);
        return got;
      }
      int wait = -1;
      if (end != UINT64_MAX) {
        if (DeviceNowMs() >= end) return got;
        wait = MsUntil(end);
      }
      pollfd p{fd_, POLLIN, 0};
      int ready = poll(&p, 1, wait);
      if (ready < 0 && errno != EINTR) return got;
      if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp = true;
    }
  }

  int Write(const uint8_t* data, int n) override {
    if (n <= 0) return 0;
    const CommTimeouts t = timeouts_;
    const bool hasTotal = t.writeTotalMultiplier != 0 || t.writeTotalConstant != 0;
    const uint64_t end = DeviceNowMs() + uint64_t(n) * t.writeTotalMultiplier + t.writeTotalConstant;
    int done = 0;
    while (done < n) {
      ssize_t w = write(fd_, data + done, size_t(n - done));
      if (w > 0) {
        done += int(w);
        continue;
      }
      if (w < 0 && errno != EAGAIN && errno != EINTR) return done;
      int wait = -1;
      if (hasTotal) {
        uint64_t now = DeviceNowMs();
        if (now >= end) return done;
        wait = int(end - now);
      }
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, wait) < 0 && errno != EINTR) return done;
      if (p.revents & (POLLERR | POLLHUP)) return done;
    }
    return done;
  }

  bool Flush() override { return tcdrain(fd_) == 0; }
  void DiscardInput() override { tcflush(fd_, TCIFLUSH); }

  // The path no longer leads to the device this handle holds.
  bool DeviceGone() override {
    struct stat st;
    return stat(path_.c_str(), &st) != 0 || st.st_rdev != device_;
  }

  bool PauseForInput(int ms) override {
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, ms);
    // A hung-up line polls ready at once: the caller's sleep keeps its pace.
    if (ready < 0 || (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))) return false;
    return true;
  }

 private:
  int fd_;
  termios original_;
  std::string path_;
  dev_t device_;
  CommTimeouts timeouts_{};
  termios beforeHangUp_{};
  bool heldLow_ = false;
};

// "/dev/ttyUSB0: Device or resource busy".
void Explain(std::string* why, const std::string& path, int error) {
  if (why) *why = path + ": " + std::strerror(error);
}

}  // namespace

std::unique_ptr<SerialPort> OpenSerialDevice(const char* name, const char* programDir, std::string* why) {
  std::string path = SerialDevicePath(name, programDir);
  if (IsRfc2217Address(path)) return OpenRfc2217Port(path, why);
  // Non-blocking, so that opening a real port does not wait for carrier.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Explain(why, path, errno);
    return nullptr;
  }
  termios original;
  // TIOCEXCL keeps other programs out, but not root; the flock also keeps
  // out a second copy of this program, whoever runs it.
  if (tcgetattr(fd, &original) != 0) {
    Explain(why, path, errno);
    close(fd);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    Explain(why, path, errno == EWOULDBLOCK ? EBUSY : errno);
    close(fd);
    return nullptr;
  }
  if (ioctl(fd, TIOCEXCL) != 0) {
    Explain(why, path, errno);
    close(fd);
    return nullptr;
  }
  termios raw = original;
  MakeRaw(raw);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    Explain(why, path, errno);
    ioctl(fd, TIOCNXCL);
    close(fd);
    return nullptr;
  }
  struct stat st;
  dev_t device = fstat(fd, &st) == 0 ? st.st_rdev : 0;
  return std::make_unique<PosixSerialPort>(fd, original, path, device);
}

}  // namespace brenko
