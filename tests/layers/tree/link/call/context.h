// The call context is the bottom of the link: nothing above it.
#include "link/call/stream.h"
#include "link/secure/sealer.h"
#include "platform/clock.h"
