// The secure call uses the call context only.
#include "link/call/context.h"
#include "link/basic/frames.h"
#include "link/store/inbox.h"
