// Storage uses neither the extended part nor the secure one.
#include "link/ext/session.h"
#include "link/secure/sealer.h"
