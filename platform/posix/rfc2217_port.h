// A serial port on the network: the client side of the telnet COM-PORT
// option (RFC 2217), as a modem pool or terminal server offers it.
#pragma once
#include <memory>
#include <string>

#include "platform/serial_port.h"

namespace brenko {

constexpr const char kRfc2217Scheme[] = "rfc2217://";

// True when the ports file's device names a network port.
bool IsRfc2217Address(const std::string& device);

// Connects to `address` ("rfc2217://host:port") and agrees on the COM-PORT
// option. nullptr when it cannot; then `why` (when given) names the address
// and the reason.
std::unique_ptr<SerialPort> OpenRfc2217Port(const std::string& address, std::string* why);

}  // namespace brenko
