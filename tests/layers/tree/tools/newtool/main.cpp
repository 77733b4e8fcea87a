// A folder the table has no row for.
#include "platform/files.h"
