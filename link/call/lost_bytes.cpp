/*
 * Formats a transfer's loss as one log line, block counts first becoming bytes.
 */
#include "link/call/lost_bytes.h"

#include "link/call/frames.h"

namespace brenko {

// Widened before multiplying, so the product is not computed in 32 bits.
std::string LostBlocksText(int32_t lostBlocks) { return LostBytesText(int64_t(lostBlocks) * PAYLOAD_SIZE); }

std::string LostBytesText(int64_t bytes) { return "Утерянных байт - " + std::to_string(bytes); }

}  // namespace brenko
