// Portable configuration code with a system header: refused.
#include <windows.h>

#include "config/records.h"
