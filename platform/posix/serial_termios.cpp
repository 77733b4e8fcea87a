// Maps the Windows line settings onto termios.
#include "platform/posix/serial_termios.h"

namespace brenko {

namespace {

struct Speed {
  uint32_t baud;
  speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

uint32_t Distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// ApplySerialParams lets only 5 to 8 through, so the default case stands for 8 there.
tcflag_t CharSize(uint8_t byteSize) {
  switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

}  // namespace

// Rates outside the table end at its edges: 0 gives B50 and 3000000 gives B1000000.
speed_t NearestTermiosSpeed(uint32_t baud) {
  const Speed* best = &kSpeeds[0];
  for (const Speed& s : kSpeeds)
    if (Distance(s.baud, baud) < Distance(best->baud, baud)) best = &s;
  return best->code;
}

void MakeRaw(termios& t) {
  // ISTRIP would cut the eighth bit off each byte, and IXON would take the XON and XOFF bytes out
  // of the data.
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CLOCAL | CREAD;
  // With both at zero a read returns at once with whatever has arrived; the waiting is left to
  // poll() in PosixSerialPort::Read.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

// Changes only the struct; Configure reads it from the device first and writes it back afterwards.
void ApplySerialParams(termios& t, const SerialParams& p) {
  speed_t speed = NearestTermiosSpeed(p.baudRate);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (p.byteSize >= 5 && p.byteSize <= 8) {
    // CSIZE is a mask of several bits, so the old size must be cleared or it would mix with the
    // new one.
    t.c_cflag &= ~CSIZE;
    t.c_cflag |= CharSize(p.byteSize);
  }
  // termios has no one and a half stop bits; two is the nearest.
  if (p.stopBits == 0) t.c_cflag &= ~CSTOPB;
  if (p.stopBits == 1 || p.stopBits == 2) t.c_cflag |= CSTOPB;
  // DCB.fParity switches parity checking of input, which is INPCK.
  if (p.parityCheck)
    t.c_iflag |= INPCK;
  else
    t.c_iflag &= ~INPCK;
}

}  // namespace brenko
