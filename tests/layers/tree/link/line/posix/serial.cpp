// A system folder of the line: its own part and the system's headers.
#include <termios.h>
#include <unistd.h>

#include "link/line/modem.h"
