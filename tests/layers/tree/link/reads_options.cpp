// The link takes its policy as input: no configuration header but the records.
#include "config/records.h"
#include "config/station_options.h"
