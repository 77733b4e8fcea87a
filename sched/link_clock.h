// The clock the scheduler reads and sleeps on: the link's, so that tests
// with a virtual clock in their link run the scheduler in virtual time too.
#pragma once

#include "app/app_state.h"
#include "link/modem_link.h"
#include "platform/clock.h"

inline Clock& SchedulerClock() { return app.link ? app.link->clock() : SystemClock(); }
