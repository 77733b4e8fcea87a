// The check timer's work: the outbox scan and the inbox check.
#pragma once

#include "sched/dial_window.h"
#include "sched/inbox_check.h"
#include "sched/outbox_scan.h"

// One tick of the check timer: the outbox scan, which may start a call,
// then the inbox alert (whatever the scan did, also during calls).
void OnCheckTimer();
