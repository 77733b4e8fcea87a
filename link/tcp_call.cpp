// A call over TCP: the connection stands for the modem's line, with no
// modem command either way (no dial, no escape, no ATH: connect and close).
// The modem's port is set aside meanwhile and comes back at the hang-up.
#include "link/modem_link.h"
#include "link/tcp_phone.h"
#include "platform/tcp_stream.h"

namespace brenko {

namespace {

constexpr int kTcpConnectMs = 10000;

}  // namespace

bool ModemLink::DialTcp(const char* phone) {
  std::string host, portText, why;
  std::unique_ptr<TcpStream> connection;
  if (!SplitHostPort(TcpPhoneAddress(phone), host, portText))
    why = "not of the form tcp:host:port";
  else
    connection = ConnectTcpStream(host, portText, kTcpConnectMs, why);
  if (!connection) {
    LogLine(("Нет соединения по TCP: " + why).c_str());
    if (events) events->DialAttemptFailed(std::string(kTcpPhonePrefix) + " " + why, 1);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(portChange_);
    modemPort_ = std::move(port);
  }
  AttachTcpCall(std::move(connection));
  LogLine("CONNECT TCP");
  return true;
}

void ModemLink::AttachTcpCall(std::unique_ptr<SerialPort> connection) {
  UseLineTimeouts(*connection);
  overTcp_ = true;
  connectRate = 0;  // no modem told one: the sender measures it
  AttachPort(std::move(connection));
}

void ModemLink::EndTcpCall() {
  overTcp_ = false;
  std::lock_guard<std::mutex> lock(portChange_);
  port = std::move(modemPort_);
  portOpen = port != nullptr;
}

}  // namespace brenko
