// A call's line over TCP: a connected socket as the link's device, and the
// listening socket that takes such calls in. The device keeps the time-out
// contract of platform/serial_port.h on the socket's bytes as they are (no
// telnet, no modem): a closed connection is a dropped line.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial_port.h"

namespace brenko {

// "host:port" or "[v6 address]:port" into its two parts (the brackets
// taken off); false when it is not of that form or the port is no number.
bool SplitHostPort(const std::string& address, std::string& host, std::string& port);

class TcpStream : public SerialPort {
 public:
  // The far end as "address:port" ("[v6]:port").
  virtual std::string PeerAddress() = 0;
  // From any thread: the connection is ended, and every read and write on
  // it fails from now on.
  virtual void Cut() = 0;
  // The connection is cut once the machine's monotonic clock passes
  // `deadlineMs` (SystemClock's TickMs); 0 lifts the deadline.
  virtual void CutAt(uint64_t deadlineMs) = 0;
};

// Connects to `host` (a name or an address) at `port` within `timeoutMs`;
// nullptr with the reason in `why` when no address of it accepts.
std::unique_ptr<TcpStream> ConnectTcpStream(const std::string& host, const std::string& port, int timeoutMs,
                                            std::string& why);

class TcpListenSocket {
 public:
  virtual ~TcpListenSocket() = default;
  // The next connection, or nullptr when none came within `ms`.
  virtual std::unique_ptr<TcpStream> Accept(int ms) = 0;
  // The port it listens on (the one the system chose, for port 0).
  virtual int Port() = 0;
};

// Listens on `host` (an address, or a name of this machine) at `port`;
// nullptr with the reason in `why` when it cannot.
std::unique_ptr<TcpListenSocket> ListenTcp(const std::string& host, const std::string& port, std::string& why);

}  // namespace brenko
