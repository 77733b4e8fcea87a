// A scheduler source that includes a shell's header: the layer check refuses it.
#include "app/program.h"
#include "link/modem_link.h"
