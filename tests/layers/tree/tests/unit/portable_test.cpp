// A Linux layer: POSIX headers, its own headers, the helpers; no Win32.
#include <unistd.h>
#include <windows.h>

#include "sched_fakes.h"
#include "tests/support/files.h"
#include "tests/support/win32/ui_driver.h"
#include "tests/unit/sched_fakes.h"
#include "tools/modemsim/modemsim.h"
