// The log line both ends of a transfer write for the blocks the line lost.
#pragma once
#include <cstdint>

namespace brenko {

class ModemLink;

// "Утерянных байт - N": `lostBlocks` counted as whole payloads.
void LogLostBytes(ModemLink& link, int32_t lostBlocks);
// The same line with the figure in bytes (the extended transfer's frames
// have no fixed size).
void LogLostByteCount(ModemLink& link, int64_t bytes);

}  // namespace brenko
