// File transfer: sending one file, receiving a caller's files.
#include "link/modem_link.h"

bool ModemLink::SendFile(const char*, const char*) { return false; }
bool ModemLink::ReceiveFiles(const char*) { return false; }
