// Portable scheduler code with a POSIX header.
#include <sys/socket.h>

#include "link/modem_link.h"
