// The extended transfer: never the specified protocol's files, the modem's,
// or the hub directly in link/.
#include "link/basic/frames.h"
#include "link/call/context.h"
#include "link/ext/frames.h"
#include "link/line/modem.h"
#include "link/modem_link.h"
#include "link/secure/sealer.h"
#include "link/store/inbox.h"
