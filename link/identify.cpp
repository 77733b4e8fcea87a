// The identification handshake: the caller's login and password.
#include "link/modem_link.h"

bool ModemLink::Login(const char*, const char*) { return false; }
bool ModemLink::VerifyCaller(const StationRecord*, int32_t, int32_t&) { return false; }
