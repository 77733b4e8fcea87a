// Tells systemd how a Type=notify service is doing. Outside systemd (no
// NOTIFY_SOCKET in the environment) both calls do nothing.
#pragma once

namespace brenko {

// Start-up has succeeded: the service counts as started from now on.
void NotifyServiceReady();
// The program has begun to stop.
void NotifyServiceStopping();

}  // namespace brenko
