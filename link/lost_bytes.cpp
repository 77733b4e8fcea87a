/*
 * Turns a count of lost blocks into a logged byte total.
 */
#include "link/lost_bytes.h"

#include <string>

#include "link/modem_link.h"

namespace brenko {

void LogLostBytes(ModemLink& link, int32_t lostBlocks) {
  // Widened before multiplying, so large counts don't overflow 32 bits.
  std::string figure = std::to_string(int64_t(lostBlocks) * PAYLOAD_SIZE);
  link.LogLine(("Утерянных байт - " + figure).c_str());
}

}  // namespace brenko
