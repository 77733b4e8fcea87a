// The password step of a secure call: the handshake's two messages travel
// in the password frame and its acceptance, marked as such, and the
// password itself never crosses the line.
#include <cstring>
#include <string>

#include "link/ext_frames.h"
#include "link/ext_session.h"
#include "link/modem_link.h"
#include "link/secure_call.h"

namespace brenko {

bool ModemLink::SecureLogin(const std::string& login, const char* password, const Negotiation& agreed) {
  LogLine("Вводим пароль");  // it keys the handshake instead of going on the line
  auto hs = StartHandshake(true, agreed, login, password, std::strlen(password), passwordKeyCost);
  NoiseBytes first, second, payload;
  if (!hs || !hs->WriteMessage({}, first)) return false;
  PutHandshakeMessage(frame, first);
  PutNegotiation(frame, kHandshake, agreed);
  frame.kind = FRAME_PASSWORD;
  WriteFrame();
  if (!ReadExact(frame.Bytes(), FRAME_SIZE, kHandshakePatience)) return false;
  auto transport = std::make_unique<NoiseTransport>();
  if (frame.kind != FRAME_OK || !TakeHandshakeMessage(frame, second) || !hs->ReadMessage(second, payload) ||
      !hs->Split(*transport)) {
    // The answerer derived another key: it holds another password. It is
    // told at once, so that it does not wait for us.
    LogLine("Неправильный пароль");
    std::vector<uint8_t> refusal = EncodeExtFrame(ExtFrame{ExtType::Refused, 0, 0, {}});
    if (port) port->Write(refusal.data(), int(refusal.size()));
    return false;
  }
  if (std::string why; !RememberSecured(programDir_, login, why))
    LogLine(("Защищённая связь не запомнена: " + why).c_str());
  ext = std::make_unique<ExtSession>(*this, agreed, false, std::move(transport), login);
  ext->SendProof();
  LogProtocol();
  return true;
}

bool ModemLink::SecureAnswer(const std::string& login, const StationRecord& station, const Negotiation& agreed) {
  auto hs = StartHandshake(false, agreed, login, station.password, strnlen(station.password, sizeof station.password),
                           passwordKeyCost);
  NoiseBytes first, second, payload;
  auto transport = std::make_unique<NoiseTransport>();
  if (!hs || !TakeHandshakeMessage(frame, first) || !hs->ReadMessage(first, payload) ||
      !hs->WriteMessage({}, second) || !hs->Split(*transport))
    return false;
  PutHandshakeMessage(frame, second);
  frame.kind = FRAME_OK;
  WriteFrame();
  // Whether the caller knew the password shows in its first sealed frame.
  ext = std::make_unique<ExtSession>(*this, agreed, true, std::move(transport), login);
  if (!ext->AwaitProof()) {
    ext.reset();
    LogLine("Неверный пароль");
    return false;
  }
  LogProtocol();
  return true;
}

}  // namespace brenko
