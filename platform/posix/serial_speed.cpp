// Picks the nearest standard termios speed for a Windows baud rate.
#include "platform/posix/serial_speed.h"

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

// Subtracts the smaller from the larger, since an unsigned difference below zero would wrap to a
// huge distance.
uint32_t Distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

}  // namespace

// Linear search in which only a strictly smaller distance replaces the best so far, so a tie keeps
// the slower speed: 28800 is 9600 away from both 19200 and 38400 and gives B19200.
speed_t NearestTermiosSpeed(uint32_t baud) {
  const Speed* best = &kSpeeds[0];
  for (const Speed& s : kSpeeds)
    if (Distance(s.baud, baud) < Distance(best->baud, baud)) best = &s;
  return best->code;
}
