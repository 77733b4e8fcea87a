// A TCP connection to a server, made within a bounded time.
#pragma once
#include <string>

namespace brenko {

// A connected, non-blocking socket to `host` (a name or an address) and
// `port`, with keep-alive probes and no Nagle delay; -1 with the reason in
// `reason` when no address of the host accepts within `timeoutMs` each.
int ConnectTcp(const std::string& host, const std::string& port, int timeoutMs, std::string& reason);

}  // namespace brenko
