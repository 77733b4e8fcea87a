// Reads the four settings the port uses out of the stored COMMCONFIG.
#include "link/serial_params.h"

#include "config/records.h"

namespace {

uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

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
