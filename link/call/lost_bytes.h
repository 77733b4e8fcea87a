// The log line both ends of a transfer write for what the line lost.
#pragma once
#include <cstdint>
#include <string>

namespace brenko {

// "Утерянных байт - N": `lostBlocks` counted as whole payloads.
std::string LostBlocksText(int32_t lostBlocks);
// The same line with the figure in bytes (the extended transfer's frames
// have no fixed size).
std::string LostBytesText(int64_t bytes);

}  // namespace brenko
