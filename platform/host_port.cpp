/*
 * Splits an address at its last colon, so that "[::1]:80" yields "::1" and "80".
 */
#include "platform/tcp_stream.h"

namespace brenko {

bool SplitHostPort(const std::string& address, std::string& host, std::string& port) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) return false;
  host = address.substr(0, colon);
  port = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // A refusal here, as for "[]:80", comes after both outputs were overwritten.
  return !host.empty() && port.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace brenko
