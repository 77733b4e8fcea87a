// The Wine layer's helpers: Win32, the portable helpers.
#include <windows.h>

#include "app/win32/ui_state.h"
#include "tests/support/files.h"
#include "tests/support/win32/driver.h"
