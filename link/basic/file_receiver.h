// Receiving one file, from its header (already in the link's frame buffer)
// to FRAME_OK or the end of the connection.
#pragma once
#include <cstdint>

namespace brenko {

class FrameLine;

enum class FileOutcome {
  Complete,  // answered FRAME_OK; the next header may follow
  Refused,   // the header was refused; the next header may follow
  Ended,     // the connection was ended (line broken, inbox failing): hung up
};

// `lostBlocks` runs over the whole connection and is cleared after each
// completed file.
FileOutcome ReceiveOneFile(FrameLine& link, const char* inboxDir, int32_t& lostBlocks);

}  // namespace brenko
