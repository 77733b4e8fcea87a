// Reads the four settings the port uses out of the stored COMMCONFIG.
#include "link/line/serial_params.h"

#include "config/records.h"
#include "platform/le_bytes.h"

namespace brenko {

namespace {

constexpr uint32_t kParityCheckBit = 1u << 1;  // DCB.fParity

}  // namespace

SerialParams SerialParamsFromCommConfig(const uint8_t* commConfig) {
  SerialParams params;  // the defaults
  if (!commConfig) return params;
  uint32_t baud = ReadLe32(commConfig + kCommConfigBaudRate);
  if (baud == 0) return params;
  params.baudRate = baud;
  params.byteSize = commConfig[kCommConfigByteSize];
  params.parityCheck = (ReadLe32(commConfig + kCommConfigFlags) & kParityCheckBit) != 0;
  params.stopBits = commConfig[kCommConfigStopBits];
  return params;
}

}  // namespace brenko
