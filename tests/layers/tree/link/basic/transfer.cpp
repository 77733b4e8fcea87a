// The specified protocol: the call and storage, never the extended or secure parts.
#include "link/call/context.h"
#include "link/ext/session.h"
#include "link/line/modem.h"
#include "link/secure/sealer.h"
#include "link/store/inbox.h"
