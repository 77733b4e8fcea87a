// The modem sets the call up; it knows nothing of the protocols.
#include "link/basic/frames.h"
#include "link/call/stream.h"
