// Includes only its own layer and those below: accepted.
#include "config/records.h"
#include "link/frames.h"
#include "platform/files.h"
