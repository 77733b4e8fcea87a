// The check bytes the basic protocol puts in every frame and acknowledgement
// (the link's SealFrame, CheckFrame, SealAck and CheckAck).
#pragma once
#include "link/call/frames.h"

namespace brenko {

bool SealLinkFrame(LinkFrame& f);
// Leaves the data length in `length` whatever the outcome.
bool CheckLinkFrame(LinkFrame& f);
bool SealLinkAck(AckFrame& a);
bool CheckLinkAck(const AckFrame& a);

}  // namespace brenko
