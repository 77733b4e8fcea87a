#include "app/posix/service_notify.h"

#include <systemd/sd-daemon.h>

namespace brenko {

// A failure to reach systemd changes nothing in the program's work; systemd
// itself notices a service that never reports readiness.
void NotifyServiceReady() { sd_notify(0, "READY=1"); }

void NotifyServiceStopping() { sd_notify(0, "STOPPING=1"); }

}  // namespace brenko
