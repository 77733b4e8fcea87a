// The identification handshake: the caller sends hello, login and password;
// the answerer finds the caller's station by its login and checks the
// password. Every frame is unsealed; each reply echoes the frame received
// with only its kind replaced.
#include <cstring>
#include <string>

#include "link/modem_link.h"
#include "link/payload_text.h"
#include "platform/field_text.h"

namespace brenko {

namespace {

constexpr int kHandshakePatience = 100;

}  // namespace

bool ModemLink::Login(const char* login, const char* password) {
  auto send = [this](uint8_t kind) {
    frame.kind = kind;
    WriteFrame();
  };
  auto receive = [this] { return ReadExact(frame.Bytes(), FRAME_SIZE, kHandshakePatience); };

  // The hello's payload means nothing to the answerer, but the buffer may
  // still hold a password of another station from an earlier call.
  std::memset(frame.payload, 0, PAYLOAD_SIZE);
  send(FRAME_HELLO);
  if (!receive() || frame.kind != FRAME_HELLO_REPLY) return false;

  LogLine("Вводим логин");
  if (!PutOnlyPayloadText(frame, login)) return false;
  send(FRAME_LOGIN);
  if (!receive()) return false;
  if (frame.kind != FRAME_LOGIN_ACCEPTED) {
    LogLine("Доступ запрещен");
    return false;
  }

  LogLine("Вводим пароль");
  if (!PutOnlyPayloadText(frame, password)) return false;
  send(FRAME_PASSWORD);
  if (!receive()) return false;
  if (frame.kind != FRAME_OK) {
    LogLine("Неправильный пароль");
    return false;
  }
  return true;
}

bool ModemLink::VerifyCaller(const StationRecord* stations, int32_t count, int32_t& index) {
  auto reply = [this](uint8_t kind) {
    frame.kind = kind;
    WriteFrame();
  };
  auto receive = [this](uint8_t kind) {
    return ReadExact(frame.Bytes(), FRAME_SIZE, kHandshakePatience) && frame.kind == kind;
  };

  if (!receive(FRAME_HELLO)) return false;
  reply(FRAME_HELLO_REPLY);

  if (!receive(FRAME_LOGIN)) return false;
  std::string login = PayloadText(frame);
  int32_t found = -1;
  for (int32_t i = 0; i < count && found < 0; ++i)
    if (FieldText(stations[i].login) == login) found = i;
  if (found < 0) {
    LogLine("Станция не найдена в списке");
    return false;
  }
  index = found;
  const StationRecord& station = stations[found];
  LogLine(("Станция - " + FieldText(station.name)).c_str());
  // An empty password admits whoever sends the login, and a station added
  // with a name alone has an empty login as well: anyone at all.
  if (station.password[0] == 0) {
    LogLine("Пустой пароль станции, вызов отклонен");
    return false;
  }
  reply(FRAME_LOGIN_ACCEPTED);

  if (!receive(FRAME_PASSWORD)) return false;
  if (PayloadText(frame) != FieldText(station.password)) {
    LogLine("Неверный пароль");
    return false;
  }
  reply(FRAME_OK);
  return true;
}

}  // namespace brenko
