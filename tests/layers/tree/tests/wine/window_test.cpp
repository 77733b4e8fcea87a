// The Wine layer: Win32 and its helpers, no POSIX headers.
#include <commctrl.h>
#include <unistd.h>
#include <windows.h>

#include "tests/support/noise_vectors.h"
#include "tests/support/win32/ui_driver.h"
