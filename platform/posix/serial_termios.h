// The termios settings the serial port gives its device.
#pragma once
#include <termios.h>

#include <cstdint>

#include "platform/serial_port.h"

namespace brenko {

// The termios speed nearest to `baud` (Windows accepts any rate, termios
// only its fixed set; pseudo-terminals ignore the speed altogether).
speed_t NearestTermiosSpeed(uint32_t baud);

// A byte-transparent line: no echo, no line editing, no CR/LF translation
// and no XON/XOFF (frames carry every byte value). Parity mode, hardware
// flow control and the modem-control switches stay as they were.
void MakeRaw(termios& t);

// Speed, data bits, stop bits and input parity checking; every other
// setting stays. Values Windows would refuse leave their setting alone.
void ApplySerialParams(termios& t, const SerialParams& p);

}  // namespace brenko
