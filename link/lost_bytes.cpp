/*
 * Logs how many bytes a transfer lost, given in blocks or bytes.
 */
#include "link/lost_bytes.h"

#include <string>

#include "link/modem_link.h"

namespace brenko {

void LogLostBytes(ModemLink& link, int32_t lostBlocks) {
  // Widened first, so the product cannot overflow 32 bits.
  LogLostByteCount(link, int64_t(lostBlocks) * PAYLOAD_SIZE);
}

void LogLostByteCount(ModemLink& link, int64_t bytes) {
  link.LogLine(("Утерянных байт - " + std::to_string(bytes)).c_str());
}

}  // namespace brenko
