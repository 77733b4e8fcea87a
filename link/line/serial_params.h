// Which line settings of the stored COMMCONFIG the port takes.
#pragma once
#include <cstdint>

#include "platform/serial_port.h"

namespace brenko {

// Baud rate, data bits, the parity-check switch and stop bits from the
// 52-byte record; 57600 baud, 8 data bits, no parity check, one stop bit when
// the stored baud rate is 0 (a record the port dialog never filled in).
SerialParams SerialParamsFromCommConfig(const uint8_t* commConfig);

}  // namespace brenko
