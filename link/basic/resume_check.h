// A check the receiver adds to its resume reply. The header and the reply
// travel unsealed, so a damaged size or held length would make the two
// sides disagree on where the blocks go. The receiver therefore writes, in
// the payload behind the echoed name (bytes a reply leaves to chance and
// other peers never read), the size it understood and the length it holds,
// with a mark and a CRC-32 that also covers the name. A sender that finds
// the mark compares both.
//
// Peers that keep their frame buffer echo back whatever lay in it, also
// bytes we wrote in an earlier exchange. So the check is bound to the
// header it answers (its name and size), and the sender clears its header
// behind the name: an echo of that header can carry no mark at all.
#pragma once
#include <cstdint>

#include "link/call/frames.h"

namespace brenko {

enum class ResumeCheck { Absent, Matches, Differs };

// Adds the check when the name leaves room for it.
void AddResumeCheck(LinkFrame& reply, int32_t announcedSize, int32_t held);
// Judges a resume reply against the size the sender announced.
ResumeCheck CheckResume(const LinkFrame& reply, int64_t size);

}  // namespace brenko
