// Modem commands: AT exchanges, dialing, auto-answer and hang-up.
#include "link/modem_link.h"

bool ModemLink::OpenPort(const char*, const uint8_t*) { return false; }
int ModemLink::SendCommand(const char*) { return 0; }
bool ModemLink::SendAndExpect(const char*, int) { return false; }
int ModemLink::ReadModemLine(char* text) { text[0] = 0; return 0; }
bool ModemLink::Dial(const char*, int32_t, FrontEnd*, int32_t) { return false; }
bool ModemLink::WaitForCall(FrontEnd*, int32_t) { return false; }
bool ModemLink::HangUp() { return false; }
