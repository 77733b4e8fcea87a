// One test layer never uses another's headers.
#include <sys/wait.h>

#include "tests/e2e/exchange_world.h"
#include "tests/unit/sched_fakes.h"
