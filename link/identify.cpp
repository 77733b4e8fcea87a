// The identification handshake: the caller sends hello, login and password;
// the answerer finds the caller's station by its login and checks the
// password. Every frame is unsealed; each reply echoes the frame received
// with only its kind replaced, and, between two stations of this program,
// the agreement on the extended transfer in bytes no kind names.
#include <cstring>
#include <string>

#include "link/ext_negotiation.h"
#include "link/ext_session.h"
#include "link/modem_link.h"
#include "link/payload_text.h"
#include "link/secure_call.h"
#include "platform/field_text.h"

namespace brenko {

namespace {

bool SameCall(const Negotiation& a, const Negotiation& b) {
  return a.caller == b.caller && a.answerer == b.answerer && a.features == b.features;
}

// The answerer's last word may drop features (its options keep the caller
// out of the secure call), never add one.
bool ConfirmsCall(const Negotiation& confirmed, const Negotiation& agreed) {
  return confirmed.caller == agreed.caller && confirmed.answerer == agreed.answerer &&
         (confirmed.features & ~agreed.features) == 0 && (confirmed.features & kFeatureExtended);
}

constexpr const char* kPlainRefused = "Незащищенный вызов отклонен";

}  // namespace

bool ModemLink::Login(const char* login, const char* password) {
  ext.reset();
  auto send = [this](uint8_t kind) {
    frame.kind = kind;
    WriteFrame();
  };
  auto receive = [this] { return ReadExact(frame.Bytes(), FRAME_SIZE, kHandshakePatience); };

  // The hello's payload means nothing to the answerer, but the buffer may
  // still hold a password of another station from an earlier call.
  std::memset(frame.payload, 0, PAYLOAD_SIZE);
  const CallPolicy policy = PolicyFor(programDir_, login, offerSecure);
  Negotiation ours;
  if (offerExtended) {
    makeNonce(ours.caller.data(), ours.caller.size());
    ours.features = uint16_t(kOurFeatures & ~(policy.offer ? 0 : kFeatureSecure));
    PutNegotiation(frame, kOffer, ours);
  }
  send(FRAME_HELLO);
  if (!receive() || frame.kind != FRAME_HELLO_REPLY) return false;
  // An answerer that read the offer answers with its own nonce beside ours;
  // one that only echoes sends the offer back as it was.
  Negotiation accepted;
  bool agreeing = offerExtended && ReadNegotiation(frame, kAccept, accepted) &&
                  accepted.caller == ours.caller && (accepted.features & kFeatureExtended);
  Negotiation agreed{ours.caller, accepted.answerer, uint16_t(ours.features & accepted.features),
                     accepted.peerMaxData};

  LogLine("Вводим логин");
  if (!PutOnlyPayloadText(frame, login)) return false;
  if (agreeing) PutNegotiation(frame, kConfirm, agreed);
  send(FRAME_LOGIN);
  if (!receive()) return false;
  if (frame.kind != FRAME_LOGIN_ACCEPTED) {
    LogLine("Доступ запрещен");
    return false;
  }
  Negotiation confirmed;
  bool extended = agreeing && ReadNegotiation(frame, kConfirmed, confirmed) && ConfirmsCall(confirmed, agreed);
  if (extended) agreed.features = confirmed.features;
  // The password never goes in clear to a station we must talk to securely.
  if (policy.require && !(extended && (agreed.features & kFeatureSecure))) {
    LogLine(kPlainRefused);
    return false;
  }
  if (extended && (agreed.features & kFeatureSecure)) return SecureLogin(login, password, agreed);

  LogLine("Вводим пароль");
  if (!PutOnlyPayloadText(frame, password)) return false;
  send(FRAME_PASSWORD);
  if (!receive()) return false;
  if (frame.kind != FRAME_OK) {
    LogLine("Неправильный пароль");
    return false;
  }
  if (extended) ext = std::make_unique<ExtSession>(*this, agreed, false);
  LogProtocol();
  return true;
}

bool ModemLink::VerifyCaller(const StationRecord* stations, int32_t count, int32_t& index) {
  ext.reset();
  auto reply = [this](uint8_t kind) {
    frame.kind = kind;
    WriteFrame();
  };
  auto receive = [this](uint8_t kind) {
    return ReadExact(frame.Bytes(), FRAME_SIZE, kHandshakePatience) && frame.kind == kind;
  };

  if (!receive(FRAME_HELLO)) return false;
  Negotiation offer, agreed;
  bool accepting = offerExtended && ReadNegotiation(frame, kOffer, offer) && (offer.features & kFeatureExtended);
  if (accepting) {
    agreed.caller = offer.caller;
    makeNonce(agreed.answerer.data(), agreed.answerer.size());
    agreed.features = uint16_t(offer.features & kOurFeatures);
    agreed.peerMaxData = offer.peerMaxData;
    PutNegotiation(frame, kAccept, agreed);
  }
  reply(FRAME_HELLO_REPLY);

  if (!receive(FRAME_LOGIN)) return false;
  // Only a caller of this program confirms with both nonces of this call;
  // a buffer left from another call holds other ones.
  Negotiation confirm;
  bool extended = accepting && ReadNegotiation(frame, kConfirm, confirm) && SameCall(confirm, agreed);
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
  const CallPolicy policy = PolicyFor(programDir_, login, offerSecure);
  if (!policy.offer) agreed.features &= uint16_t(~kFeatureSecure);
  if (!policy.sendOnAnswer) agreed.features &= uint16_t(~kFeatureBothWays);
  const bool secure = extended && (agreed.features & kFeatureSecure);
  if (policy.require && !secure) {
    LogLine(kPlainRefused);
    return false;
  }
  if (extended) PutNegotiation(frame, kConfirmed, agreed);
  reply(FRAME_LOGIN_ACCEPTED);

  if (!receive(FRAME_PASSWORD)) return false;
  // A caller that took our last word for damage sends its password in the
  // basic way; one of a secure call marks its handshake message.
  Negotiation marked;
  if (secure && ReadNegotiation(frame, kHandshake, marked) && SameCall(marked, agreed))
    return SecureAnswer(login, station, agreed);
  if (policy.require) {
    LogLine(kPlainRefused);
    return false;
  }
  if (PayloadText(frame) != FieldText(station.password)) {
    LogLine("Неверный пароль");
    return false;
  }
  reply(FRAME_OK);
  if (extended) ext = std::make_unique<ExtSession>(*this, agreed, true);
  LogProtocol();
  return true;
}

}  // namespace brenko
