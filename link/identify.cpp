// The identification handshake: the caller sends hello, login and password;
// the answerer finds the caller's station by its login and checks the
// password. Every frame is unsealed; each reply echoes the frame received
// with only its kind replaced, and, between two stations of this program,
// the agreement on the extended transfer in bytes no kind names.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "link/basic/payload_text.h"
#include "link/ext/ext_frames.h"
#include "link/ext/ext_negotiation.h"
#include "link/ext/ext_session.h"
#include "link/modem_link.h"
#include "link/call/crypto_library.h"
#include "link/secure/pair_agreement.h"
#include "link/secure/password_key_ahead.h"
#include "link/secure/secret_wipe.h"
#include "link/secure/secure_call.h"
#include "link/secure/secure_step.h"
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
constexpr const char* kSpoiled = "Идентификация искажена на линии, вызов будет повторен";
// Refusals for the keys, in term.log and in the journal.
// Refusals for the keys, in term.log; the journal's words are the
// scheduler's (Refusal::PasswordKeyOnly, Refusal::PairKeyUnknown).
constexpr const char* kPasswordKeyRefused = "Станция в паре предложила только ключ от пароля, вызов отклонен";
constexpr const char* kUnknownKeyRefused =
    "Ключ пары станции неизвестен (сброс пары или старая копия?), вызов отклонен";

constexpr const char* kOlderCostRefused =
    "Станция выводит ключ из пароля по-старому (старая версия программы?), вызов отклонен";

// Logs a refusal for the keys and says which one it is.
Refusal KeyRefusal(PairChoice choice, ModemLink& link) {
  if (choice == PairChoice::RefusedOlderCost) {
    link.LogLine(kOlderCostRefused);
    return Refusal::PasswordKeyOlderCost;
  }
  const bool password = choice == PairChoice::RefusedPassword || choice == PairChoice::Password ||
                        choice == PairChoice::OlderPassword;
  link.LogLine(password ? kPasswordKeyRefused : kUnknownKeyRefused);
  return password ? Refusal::PasswordKeyOnly : Refusal::PairKeyUnknown;
}

// The answerer's agreement as the line left it. An answerer that reads
// none echoes our offer as it came; one of this program answers with its
// own stage. A reply with neither was damaged on the way.
bool HelloReplySpoiled(const LinkFrame& reply, const Negotiation& ours) {
  Negotiation n;
  if (ReadNegotiation(reply, kAccept, n)) return false;
  return !(ReadNegotiation(reply, kOffer, n) && n.caller == ours.caller);
}

// The answer to a secure call's password frame as the line left it: an
// answerer of this program writes only kind 12 (accepted) or 8 (refused),
// with a stage-6 block, or, to a caller without pairing and as an older
// program, no block at all (its bytes zero, as the rest of the payload
// behind message 2).
bool HandshakeReplySpoiled(const LinkFrame& reply) {
  if (reply.kind != FRAME_OK && reply.kind != FRAME_PASSWORD) return true;
  Negotiation n;
  if (ReadNegotiation(reply, kHandshakeReply, n)) return false;
  const uint8_t* block = reply.payload + kNegotiationAt;
  return std::any_of(block, block + kNegotiationSize, [](uint8_t b) { return b != 0; });
}

// A secure call of two stations not paired yet is keyed by the password:
// its derivation starts at once, on a thread of its own, and the frames
// still to come before the key is needed cross the line meanwhile.
std::unique_ptr<PasswordKeyAhead> DeriveAheadIfUnpaired(const PairKeys& held, const char* password,
                                                        size_t passwordLength, const std::string& login,
                                                        ScryptCost cost) {
  if (!held.password || !held.keys.empty()) return nullptr;
  return std::make_unique<PasswordKeyAhead>(password, passwordLength, login, cost);
}

}  // namespace

bool ModemLink::Refused(Refusal why, const std::string& who) {
  if (events) events->IdentificationFailed(why, who);
  if (!who.empty() && offer.policies) offer.policies->CallerRefused(who, why);
  return false;
}

bool ModemLink::Spoiled() {
  LogLine(kSpoiled);
  return Refused(Refusal::HandshakeSpoiled);
}

bool ModemLink::Identified(const std::string& login) {
  if (offer.policies) offer.policies->CallerIdentified(login);
  RememberProtocol(login);
  LogProtocol();
  return true;
}

// Before the answer to the password frame, whichever key or password it
// carries: the caller still waits for it (the pause stays below its
// patience), but every guess costs it that much longer.
void ModemLink::PauseBeforeAnswer(int pauseMs) {
  if (pauseMs <= 0) return;
  LogLine(("Повторные ошибки входа: пауза перед ответом " + std::to_string(pauseMs / 1000) + " с").c_str());
  clock_.SleepMs(uint32_t(pauseMs));
}

bool ModemLink::Login(const char* login, const char* password) {
  extended_.reset();
  secured_ = false;
  auto send = [this](uint8_t kind) {
    frame.kind = kind;
    WriteFrame();
  };
  auto receive = [this] { return ReadExact(frame.Bytes(), FRAME_SIZE, kHandshakePatience); };

  // The hello's payload means nothing to the answerer, but the buffer may
  // still hold a password of another station from an earlier call.
  std::memset(frame.payload, 0, PAYLOAD_SIZE);
  const CallPolicy policy = PolicyFor(login);
  Negotiation ours;
  if (offer.extended) {
    offer.makeNonce(ours.caller.data(), ours.caller.size());
    ours.features = uint16_t(offer.features & ~(policy.offer ? 0 : kFeatureSecure));
    PutNegotiation(frame, kOffer, ours);
  }
  send(FRAME_HELLO);
  if (!receive() || frame.kind != FRAME_HELLO_REPLY) return Refused(Refusal::NoReply);
  // An answerer that read the offer answers with its own nonce beside ours;
  // one that only echoes sends the offer back as it was.
  Negotiation accepted;
  bool agreeing = offer.extended && ReadNegotiation(frame, kAccept, accepted) &&
                  accepted.caller == ours.caller && (accepted.features & kFeatureExtended);
  Negotiation agreed{ours.caller, accepted.answerer, uint16_t(ours.features & accepted.features),
                     accepted.peerMaxData};
  // A station held to the secure call goes no further on an agreement the
  // line spoiled: the call fails and is tried again, where the answerer's
  // own word (no agreement, no secure call) stops the calls to it.
  if (policy.require && !agreeing && offer.extended && HelloReplySpoiled(frame, ours)) return Spoiled();
  std::unique_ptr<PasswordKeyAhead> ahead;
  if (agreeing && (agreed.features & kFeatureSecure))
    ahead = DeriveAheadIfUnpaired(PairKeysFor(login), password, std::strlen(password), login,
                                  offer.passwordKeyCost);

  LogLine("Вводим логин");
  if (!PutOnlyPayloadText(frame, login)) return false;
  if (agreeing) PutNegotiation(frame, kConfirm, agreed);
  send(FRAME_LOGIN);
  if (!receive()) return Refused(Refusal::LoginUnanswered);
  if (frame.kind != FRAME_LOGIN_ACCEPTED) {
    LogLine("Доступ запрещен");
    Negotiation told;
    const bool plainRefused = agreeing && ReadNegotiation(frame, kPlainRefusedStage, told) &&
                              told.caller == agreed.caller && told.answerer == agreed.answerer;
    return Refused(plainRefused ? Refusal::SecureRequiredThere : Refusal::LoginRefused);
  }
  Negotiation confirmed;
  const bool confirmedRead = agreeing && ReadNegotiation(frame, kConfirmed, confirmed);
  bool extended = confirmedRead && ConfirmsCall(confirmed, agreed);
  if (extended) agreed.features = confirmed.features;
  // An answerer that agreed confirms, or refuses with stage 7 (above): a
  // login accepted without a confirmation readable came from the line.
  if (policy.require && agreeing && !confirmedRead) return Spoiled();
  // The password never goes in clear to a station we must talk to securely.
  if (policy.require && !(extended && (agreed.features & kFeatureSecure))) {
    LogLine(kPlainRefused);
    return Refused(Refusal::SecureRequiredHere);
  }
  if (extended && (agreed.features & kFeatureSecure)) return SecureLogin(login, password, agreed, ahead.get());

  LogLine("Вводим пароль");
  if (!PutOnlyPayloadText(frame, password)) return false;
  send(FRAME_PASSWORD);
  if (!receive()) return Refused(Refusal::PasswordUnanswered);
  if (frame.kind != FRAME_OK) {
    LogLine("Неправильный пароль");
    return Refused(Refusal::PasswordRefused);
  }
  if (extended) extended_ = StartExtended(agreed, false);
  RememberProtocol(login);
  LogProtocol();
  return true;
}

bool ModemLink::VerifyCaller(const StationRecord* stations, int32_t count, int32_t& index) {
  extended_.reset();
  secured_ = false;
  auto reply = [this](uint8_t kind) {
    frame.kind = kind;
    WriteFrame();
  };
  auto receive = [this](uint8_t kind) {
    return ReadExact(frame.Bytes(), FRAME_SIZE, kHandshakePatience) && frame.kind == kind;
  };

  if (!receive(FRAME_HELLO)) return Refused(Refusal::NoReply);
  Negotiation offered, agreed;
  bool accepting =
      offer.extended && ReadNegotiation(frame, kOffer, offered) && (offered.features & kFeatureExtended);
  if (accepting) {
    agreed.caller = offered.caller;
    offer.makeNonce(agreed.answerer.data(), agreed.answerer.size());
    agreed.features = uint16_t(offered.features & offer.features);
    agreed.peerMaxData = offered.peerMaxData;
    PutNegotiation(frame, kAccept, agreed);
  }
  reply(FRAME_HELLO_REPLY);

  if (!receive(FRAME_LOGIN)) return Refused(Refusal::LoginUnanswered);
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
    return Refused(Refusal::UnknownLogin, login);
  }
  index = found;
  const StationRecord& station = stations[found];
  LogLine(("Станция - " + FieldText(station.name)).c_str());
  // An empty password admits whoever sends the login, and a station added
  // with a name alone has an empty login as well: anyone at all.
  if (station.password[0] == 0) {
    LogLine("Пустой пароль станции, вызов отклонен");
    return Refused(Refusal::EmptyPassword, login);
  }
  const CallPolicy policy = PolicyFor(login);
  if (!policy.offer) agreed.features &= uint16_t(~kFeatureSecure);
  if (!policy.sendOnAnswer) agreed.features &= uint16_t(~kFeatureBothWays);
  const bool secure = extended && (agreed.features & kFeatureSecure);
  if (overTcp_ && secure && !policy.pairOverTcp && !PairKeysFor(login).Paired()) {
    LogLine("Станция не сопряжена, вызов по TCP отклонен");
    return Refused(Refusal::NotPairedOverTcp, login);
  }
  if (policy.require && !secure) {
    LogLine(kPlainRefused);
    // A caller of this program hears why at once; any other one hears
    // nothing, as for an unknown login.
    if (extended) {
      PutNegotiation(frame, kPlainRefusedStage, agreed);
      reply(FRAME_LOGIN);
    }
    return Refused(Refusal::SecureRequiredHere, login);
  }
  if (extended) PutNegotiation(frame, kConfirmed, agreed);
  std::unique_ptr<PasswordKeyAhead> ahead;
  if (secure)
    ahead = DeriveAheadIfUnpaired(PairKeysFor(login), station.password,
                                  strnlen(station.password, sizeof station.password), login, offer.passwordKeyCost);
  reply(FRAME_LOGIN_ACCEPTED);

  if (!receive(FRAME_PASSWORD)) return Refused(Refusal::PasswordUnanswered, login);
  PauseBeforeAnswer(policy.answerPauseMs);
  // A caller that took our last word for damage sends its password in the
  // basic way; one of a secure call marks its handshake message.
  Negotiation marked;
  PairMark pairMark{};
  if (secure && ReadNegotiation(frame, kHandshake, marked, pairMark.data()) && SameCall(marked, agreed))
    return SecureAnswer(login, station, agreed, pairMark.data(), ahead.get());
  if (policy.require) {
    LogLine(kPlainRefused);
    return Refused(Refusal::SecureRequiredHere, login);
  }
  if (PayloadText(frame) != FieldText(station.password)) {
    LogLine("Неверный пароль");
    return Refused(Refusal::WrongPassword, login);
  }
  reply(FRAME_OK);
  if (extended) extended_ = StartExtended(agreed, true);
  return Identified(login);
}

// The password step of a secure call: the handshake's two messages travel
// in the password frame and its acceptance, marked as such, and the
// password itself never crosses the line. The mark says which keys this
// side holds; the answer's, which one the answerer sealed under.
bool ModemLink::SecureLogin(const std::string& login, const char* password, const Negotiation& agreed,
                            PasswordKeyAhead* ahead) {
  LogLine("Вводим пароль");  // it keys the handshake instead of going on the line
  const PairKeys held = PairKeysFor(login);
  auto step = SecureStep::StartKeyed(true, agreed, login, nullptr);
  if (!step || !step->PutFirstMessage(frame)) return false;
  const PairMark offerMark = EncodeOffer(held);
  PutNegotiation(frame, kHandshake, agreed, offerMark.data());
  frame.kind = FRAME_PASSWORD;
  WriteFrame();
  if (!ReadExact(frame.Bytes(), FRAME_SIZE, kHandshakePatience)) return Refused(Refusal::PasswordUnanswered);

  // An answerer that knows no pairing sealed under the password-derived key
  // at the older cost. Taking it costs nothing here: only the answerer's
  // message is sealed before the proof, and the proof goes only once it has
  // opened.
  Negotiation echoed;
  PairMark answerMark{};
  std::optional<PairAnswer> answer;
  if (HandshakeReplySpoiled(frame)) return Spoiled();
  if (ReadNegotiation(frame, kHandshakeReply, echoed, answerMark.data()) && SameCall(echoed, agreed))
    answer = DecodeAnswer(answerMark);
  const PairAnswer chosen = answer.value_or(PairAnswer{PairChoice::OlderPassword, {}});
  if (IsRefusal(chosen.choice)) return Refused(KeyRefusal(chosen.choice, *this));
  // The answerer is told at once when the call goes no further, so that
  // it does not wait for the proof.
  auto refuse = [this](Refusal why) {
    std::vector<uint8_t> refusal = EncodeExtFrame(ExtFrame{ExtType::Refused, 0, 0, {}});
    if (port) port->Write(refusal.data(), int(refusal.size()));
    return Refused(why);
  };
  const PairKey* key = nullptr;
  std::unique_ptr<FrameSealer> sealer;
  NoiseBytes payload;
  if (frame.kind == FRAME_OK) {
    if (!KeyForAnswer(held, chosen, &key)) {
      // Paired here: the password-derived key, or a pair key not held, is
      // not taken, so the message is not even tried.
      return refuse(KeyRefusal(chosen.choice, *this));
    }
    const ScryptCost cost = PasswordCostOf(chosen, offer.passwordKeyCost, offer.olderPasswordKeyCost);
    const NoiseKey* derived = key || !ahead ? nullptr : ahead->KeyAt(cost);
    const bool keyed = key       ? step->UseKey(*key)
                       : derived ? step->UseKey(*derived)
                                 : step->UsePasswordKey(login, password, std::strlen(password), cost);
    if (keyed) sealer = step->TakeReply(frame, payload);
  }
  // Message 2 did not open: damaged on the line, when it is not the
  // message the answerer says it wrote (an older answerer says nothing).
  if (!sealer && chosen.messageCheck != 0 && chosen.messageCheck != HandshakeMessageCheck(frame)) return Spoiled();
  if (!sealer) {
    // The answerer derived another key: it holds another password.
    LogLine("Неправильный пароль");
    return refuse(Refusal::PasswordRefused);
  }
  // The next pair key is kept beside the one used before the proof goes:
  // whichever of the two the answerer ends with, this side still holds.
  std::optional<PairKey> next;
  if (answer && payload.size() == PairKey{}.size()) {
    PairKey random;
    std::copy(payload.begin(), payload.end(), random.begin());
    WipeSecret(payload.data(), payload.size());
    next = DerivePairKey(step->handshakeHash(), random);
    WipeSecret(random.data(), random.size());
    if (!StorePairKeys(login, KeysAfterReply(key, *next))) return refuse(Refusal::PairKeyNotKept);
  }
  RememberSecured(login);
  auto session = StartExtended(agreed, false, std::move(sealer), login, next ? &*next : nullptr);
  session->SendProof();
  extended_ = std::move(session);
  secured_ = true;
  RememberProtocol(login);
  LogProtocol();
  return true;
}

// The answerer chooses its key from the caller's mark before it reads the
// first message: a pair key both hold, the password-derived one only while
// it is not paired, or none (refused before anything of its own is sealed).
bool ModemLink::SecureAnswer(const std::string& login, const StationRecord& station, const Negotiation& agreed,
                             const uint8_t* pairMark, PasswordKeyAhead* ahead) {
  PairMark mark;
  std::copy(pairMark, pairMark + mark.size(), mark.begin());
  const PairOffer offered = DecodeOffer(mark);
  const PairKeys held = PairKeysFor(login);
  const PairKey* key = nullptr;
  const PairAnswer answer = ChooseKey(held, offered, &key);
  if (IsRefusal(answer.choice)) {
    const Refusal why = KeyRefusal(answer.choice, *this);
    if (offered.pairing) {
      std::memset(frame.payload, 0, PAYLOAD_SIZE);
      frame.SetLength(0);
      PutNegotiation(frame, kHandshakeReply, agreed, EncodeAnswer(answer).data());
      frame.kind = FRAME_PASSWORD;  // not accepted
      WriteFrame();
    }
    return Refused(why, login);
  }
  if (!key && ahead) key = ahead->KeyAt(offer.passwordKeyCost);
  auto step = key ? SecureStep::StartKeyed(false, agreed, login, key)
                  : SecureStep::Start(false, agreed, login, station.password,
                                      strnlen(station.password, sizeof station.password), offer.passwordKeyCost);
  // A caller that pairs gets the random bytes of the next pair key, sealed
  // in the second message under the key chosen.
  PairKey random{};
  NoiseBytes payload;
  if (offered.pairing) {
    FillKeyRandom(random.data(), random.size());
    payload.assign(random.begin(), random.end());
  }
  std::unique_ptr<FrameSealer> sealer = step ? step->Answer(frame, payload) : nullptr;
  WipeSecret(payload.data(), payload.size());
  if (!sealer) return Refused(Refusal::WrongPassword, login);
  std::optional<PairKey> next;
  if (offered.pairing) {
    next = DerivePairKey(step->handshakeHash(), random);
    PairAnswer told = answer;
    told.messageCheck = HandshakeMessageCheck(frame);
    PutNegotiation(frame, kHandshakeReply, agreed, EncodeAnswer(told).data());
  }
  WipeSecret(random.data(), random.size());
  frame.kind = FRAME_OK;
  WriteFrame();
  // Whether the caller knew the key shows in its first sealed frame; once
  // it opens, the caller holds the next pair key, and it alone is kept.
  auto session = StartExtended(agreed, true, std::move(sealer), login, next ? &*next : nullptr);
  if (!session->AwaitProof()) {
    LogLine("Неверный пароль");
    return Refused(Refusal::WrongPassword, login);
  }
  extended_ = std::move(session);
  secured_ = true;
  return Identified(login);
}

}  // namespace brenko
