// The helpers serve every test layer, so they use none of them.
#include "link/frames.h"
#include "tests/support/files.h"
#include "tests/support/win32/ui_driver.h"
#include "tests/unit/sched_fakes.h"
#include "virtual_time.h"
