// Portable shell code with a Win32 header other than windows.h.
#include <shlobj.h>

#include "app/program.h"
