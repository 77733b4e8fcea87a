// A station's phone that is a TCP address: "tcp:host:port" (a name, an
// IPv4 address or a bracketed IPv6 one, "tcp:[::1]:7100").
#pragma once
#include <string>

namespace brenko {

inline constexpr char kTcpPhonePrefix[] = "tcp:";

inline bool IsTcpPhone(const std::string& phone) {
  return phone.compare(0, sizeof kTcpPhonePrefix - 1, kTcpPhonePrefix) == 0;
}

// The address after the prefix, as platform/tcp_stream.h's SplitHostPort
// takes it.
inline std::string TcpPhoneAddress(const std::string& phone) { return phone.substr(sizeof kTcpPhonePrefix - 1); }

}  // namespace brenko
