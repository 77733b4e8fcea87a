// Sealing and checking frames and acknowledgements; the bounded read.
#include "link/modem_link.h"

bool ModemLink::SealFrame(LinkFrame&) { return true; }
bool ModemLink::CheckFrame(LinkFrame&) { return false; }
bool ModemLink::SealAck(AckFrame&) { return true; }
bool ModemLink::CheckAck(const AckFrame&) { return false; }
bool ModemLink::ReadExact(uint8_t*, int, int) { return false; }
bool ModemLink::SendNoMoreFiles() { return false; }
