// The serial device under the modem link.
//
// Time-out contract (the one COMMTIMEOUTS gives on Win32 with the values the
// link sets: interval 50, read multiplier 1, read constant 50):
//   Read(buf, n) returns as soon as n bytes have arrived, or when
//   `readInterval` ms pass after a byte without a further byte, or when
//   n * `readTotalMultiplier` + `readTotalConstant` ms have passed since the
//   call, whichever comes first. It may return 0.
//   Write(data, n) writes the whole unit in one call and returns within
//   n * `writeTotalMultiplier` + `writeTotalConstant` ms.
//   Flush() returns once all pending output has gone out.
//   DiscardInput() drops what has arrived and not been read, at once.
// Win32 maps these onto SetCommTimeouts/ReadFile; POSIX emulates them with
// termios raw mode and poll().
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace brenko {

struct CommTimeouts {
  uint32_t readInterval = 0;
  uint32_t readTotalMultiplier = 0;
  uint32_t readTotalConstant = 0;
  uint32_t writeTotalMultiplier = 0;
  uint32_t writeTotalConstant = 0;
};

// The line settings taken from the stored COMMCONFIG (or the defaults).
struct SerialParams {
  uint32_t baudRate = 57600;
  uint8_t byteSize = 8;
  bool parityCheck = false;  // DCB.fParity
  uint8_t stopBits = 0;      // 0: one, 1: one and a half, 2: two
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Applies the four settings; everything else stays as the device had it.
  virtual void Configure(const SerialParams& params) = 0;
  virtual CommTimeouts GetTimeouts() = 0;
  virtual void SetTimeouts(const CommTimeouts& t) = 0;
  virtual int Read(uint8_t* buf, int n) = 0;
  virtual int Write(const uint8_t* data, int n) = 0;
  virtual bool Flush() = 0;
  virtual void DiscardInput() = 0;
  // Waits up to `ms` for input, ending as soon as some is waiting (it stays
  // unread). False when the device cannot wait on its input (then nothing
  // was waited and the caller sleeps instead) or the line has hung up.
  virtual bool PauseForInput(int ms) {
    (void)ms;
    return false;
  }
  // True once the device it was opened on is no longer there (a USB modem
  // unplugged): nothing will ever come through this handle again.
  virtual bool DeviceGone() { return false; }
  // Once gone: the device's name and why, where the device knows it (a
  // network port's closed connection); else empty.
  virtual std::string WhyGone() { return ""; }
  // True once the line itself has dropped with the device (a network
  // port's connection): a call on it is over, as on a carrier loss. A
  // local device never says so; its modem does.
  virtual bool LineDropped() { return false; }
  // Lowers (false) or raises (true) DTR, which a modem set to AT&D2 takes
  // as the order to hang up. False when the device has no way to.
  virtual bool SetDtr(bool on) {
    (void)on;
    return false;
  }
  // Lets other programs open the device again while this handle stays
  // open: for a program that ends without closing it.
  virtual void LetOthersOpen() {}
};

// Opens the device by its stored name ("COM1"), read and write, not shared,
// for the station in `programDir` (where POSIX finds its ports file).
// Returns nullptr when the device does not exist or is in use; then `why`
// (when given) names the device and the system's reason.
std::unique_ptr<SerialPort> OpenSerialDevice(const char* name, const char* programDir,
                                             std::string* why = nullptr);

}  // namespace brenko
