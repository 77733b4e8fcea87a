// The bounded read through which every frame and acknowledgement of the
// basic protocol arrives (the link's ReadExact).
#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace brenko {

// Reads exactly `count` bytes into `dst` within `patience` tens of tries of
// the port (none: nothing comes). `carrierLost` tells whether it stopped at
// the local modem's "NO CARRIER".
bool ReadExactly(SerialPort* port, Clock& clock, uint8_t* dst, int count, int patience, bool& carrierLost);

}  // namespace brenko
