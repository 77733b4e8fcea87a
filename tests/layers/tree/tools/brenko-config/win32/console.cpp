// A tool's win32 folder.
#include <windows.h>

#include "tools/brenko-config/terminal_text.h"
