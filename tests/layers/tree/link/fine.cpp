// Directly in link/: any link folder, the platform and the records.
#include "config/records.h"
#include "link/basic/frames.h"
#include "link/ext/session.h"
#include "link/frames.h"
#include "platform/files.h"
