// The agreement on the extended transfer inside the identification, both
// roles, against scripted peers: which replies make a call extended, and
// that the frames we write keep what the basic protocol reads in them.
#include <gtest/gtest.h>

#include <cstring>

#include "frames_scripted_port.h"
#include "link/ext/ext_negotiation.h"
#include "link/basic/payload_text.h"

using namespace brenko;

namespace {

using Log = std::vector<std::string>;

constexpr size_t kBlockAt = 9 + kNegotiationAt;  // the block's offset in the frame
// In both tests kOurs is the caller's nonce and kTheirs the answerer's, so in the answerer's test
// our own link draws kTheirs. kOther belongs to neither side and stands for another call.
const Nonce kOurs{0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1};
const Nonce kTheirs{0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
const Nonce kOther{0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77};

// What two stations agree on without the secure call.
constexpr uint16_t kPlainFeatures = kFeatureExtended | kFeatureZlib;

// Puts an agreement block into a ready frame and leaves the rest to the frame's kind and text. The
// answerer's nonce may be left out, as an offer is made before the caller can know it. The bytes
// must be a whole frame, since sizeof f of them are copied.
Bytes WithBlock(Bytes bytes, NegotiationStage stage, const Nonce& caller, const Nonce& answerer = {},
                uint16_t features = kPlainFeatures) {
  LinkFrame f;
  std::memcpy(&f, bytes.data(), sizeof f);
  PutNegotiation(f, stage, Negotiation{caller, answerer, features, 0});
  return Bytes(f.Bytes(), f.Bytes() + FRAME_SIZE);
}

// One bit flipped inside the block's nonces: its CRC no longer holds.
Bytes Damaged(Bytes bytes) {
  // The damage is done after the block was written, so the CRC inside is still that of the
  // undamaged nonces.
  bytes[kBlockAt + 10] ^= 0x20;
  return bytes;
}

LinkFrame AsFrame(const Bytes& bytes) {
  LinkFrame f;
  std::memcpy(&f, bytes.data(), sizeof f);
  return f;
}

// The result holds only for a block of the stage asked for. Look at n after true only, as the
// tests do.
bool HasBlock(const Bytes& bytes, NegotiationStage stage, Negotiation& n) {
  return ReadNegotiation(AsFrame(bytes), stage, n);
}

// A link of ours that offers the extended transfer, with nonces that
// repeat: `nonce` is every nonce it draws. The secure call, which replaces
// the scripted password step, is left out here.
void Offering(ScriptedLink& link, const Nonce& nonce) {
  link.offer.extended = true;
  link.offer.secure = false;
  // The nonce is captured by value, because the link calls this after Offering has returned. The n
  // asked for must not exceed the size of a Nonce.
  link.offer.makeNonce = [nonce](uint8_t* out, size_t n) { std::memcpy(out, nonce.data(), n); };
}

const char* ProtocolLine(bool extended) { return extended ? "Протокол: расширенный" : "Протокол: базовый"; }

// The call becomes extended only if both replies carry a good block: the acceptance in the hello
// reply and the confirmation in the login reply. If either fails, the login must still succeed, on
// the basic protocol. An old answerer sends our own frame back with another kind, so the caller's
// nonce in it is right and only the stage tells an echo from an answer.
TEST(ExtNegotiation, CallerTakesTheExtendedTransferOnlyFromAnAnswerOfThisCall) {
  const Bytes accept = WithBlock(FrameOfKind(FRAME_HELLO_REPLY), kAccept, kOurs, kTheirs);
  const Bytes confirmed = WithBlock(FrameOfKind(FRAME_LOGIN_ACCEPTED, "l"), kConfirmed, kOurs, kTheirs);
  const Bytes ok = FrameOfKind(FRAME_OK, "p");
  struct Case {
    const char* what;
    Bytes helloReply, loginAccepted;
    // True with `extended` false where the acceptance was good and the last confirmation was not:
    // by then our login has already gone out with its block.
    bool confirms;  // our login carries the confirmation
    bool extended;
  } cases[] = {
      {"an answerer of ours", accept, confirmed, true, true},
      {"an old answerer echoes our offer", WithBlock(FrameOfKind(FRAME_HELLO_REPLY), kOffer, kOurs),
       FrameOfKind(FRAME_LOGIN_ACCEPTED, "l"), false, false},
      {"the acceptance is damaged", Damaged(accept), FrameOfKind(FRAME_LOGIN_ACCEPTED, "l"), false, false},
      {"the acceptance is of another stage",
       WithBlock(FrameOfKind(FRAME_HELLO_REPLY), kConfirmed, kOurs, kTheirs),
       FrameOfKind(FRAME_LOGIN_ACCEPTED, "l"), false, false},
      {"the acceptance names another caller",
       WithBlock(FrameOfKind(FRAME_HELLO_REPLY), kAccept, kOther, kTheirs),
       FrameOfKind(FRAME_LOGIN_ACCEPTED, "l"), false, false},
      {"the acceptance leaves the extended transfer out",
       WithBlock(FrameOfKind(FRAME_HELLO_REPLY), kAccept, kOurs, kTheirs, kFeatureZlib),
       FrameOfKind(FRAME_LOGIN_ACCEPTED, "l"), false, false},
      {"the login accepted echoes our confirmation", accept,
       WithBlock(FrameOfKind(FRAME_LOGIN_ACCEPTED, "l"), kConfirm, kOurs, kTheirs), true, false},
      {"the final confirmation is damaged", accept, Damaged(confirmed), true, false},
      {"the final confirmation names another answerer", accept,
       WithBlock(FrameOfKind(FRAME_LOGIN_ACCEPTED, "l"), kConfirmed, kOurs, kOther), true, false},
      // It may drop a feature, never add one we did not offer.
      {"the final confirmation adds a feature", accept,
       WithBlock(FrameOfKind(FRAME_LOGIN_ACCEPTED, "l"), kConfirmed, kOurs, kTheirs, kOurFeatures), true, false},
      {"the final confirmation drops compression", accept,
       WithBlock(FrameOfKind(FRAME_LOGIN_ACCEPTED, "l"), kConfirmed, kOurs, kTheirs, kFeatureExtended), true, true},
  };
  for (const auto& c : cases) {
    ScriptedLink link;
    Offering(link, kOurs);
    // The replies come in the order of our writes: to the hello, to the login and to the password.
    link.scripted->deliveries = {c.helloReply, c.loginAccepted, ok};
    ASSERT_TRUE(link.Login("l", "p")) << c.what;
    EXPECT_EQ(link.extended(), c.extended) << c.what;
    EXPECT_EQ(link.log, (Log{"Вводим логин", "Вводим пароль", ProtocolLine(c.extended)})) << c.what;

    const auto& w = link.scripted->writes;
    // Three writes in every case: a failed agreement costs no extra frame and no second try.
    ASSERT_EQ(w.size(), 3u) << c.what;
    const uint8_t kinds[] = {FRAME_HELLO, FRAME_LOGIN, FRAME_PASSWORD};
    const char* texts[] = {"", "l", "p"};
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(w[i].size(), size_t(FRAME_SIZE)) << c.what;
      EXPECT_EQ(w[i][1], kinds[i]) << c.what;
      // The text must read as if no block were there: empty for the hello, then "l" and "p". This
      // is what lets a peer that knows only the basic protocol take our frames.
      EXPECT_EQ(PayloadText(AsFrame(w[i])), texts[i]) << c.what;
    }
    Negotiation n;
    ASSERT_TRUE(HasBlock(w[0], kOffer, n)) << c.what;
    EXPECT_EQ(n.caller, kOurs) << c.what;
    // Without a good acceptance the login must carry no confirmation, or the answerer could take
    // the call for extended while we do not.
    EXPECT_EQ(HasBlock(w[1], kConfirm, n), c.confirms) << c.what;
    if (c.confirms) {
      EXPECT_TRUE(n.caller == kOurs && n.answerer == kTheirs) << c.what;
    }
    // The password goes alone: nothing of the agreement is left behind it.
    EXPECT_EQ(Bytes(w[2].begin() + kBlockAt, w[2].begin() + kBlockAt + kNegotiationSize),
              Bytes(kNegotiationSize, 0))
        << c.what;
  }
}

// The answerer's side needs two good blocks as well: the offer in the hello and a confirmation in
// the login that names both nonces. The caller's nonce alone is not enough: a confirmation with
// kOurs and kOther is refused, because this call's answerer drew kTheirs. A caller without a good
// block still gets in, on the basic protocol.
TEST(ExtNegotiation, AnswererAgreesOnlyWithAConfirmationOfThisCall) {
  const Bytes offer = WithBlock(FrameOfKind(FRAME_HELLO), kOffer, kOurs);
  const Bytes confirm = WithBlock(FrameOfKind(FRAME_LOGIN, "l"), kConfirm, kOurs, kTheirs);
  struct Case {
    const char* what;
    Bytes hello, login;
    // Depends on the hello alone, so it is true in cases where the login later fails to confirm
    // and the call stays basic.
    bool accepts;  // the hello reply carries our acceptance
    bool extended;
  } cases[] = {
      {"a caller of ours", offer, confirm, true, true},
      {"an old caller", FrameOfKind(FRAME_HELLO), FrameOfKind(FRAME_LOGIN, "l"), false, false},
      {"an offer without the extended transfer",
       WithBlock(FrameOfKind(FRAME_HELLO), kOffer, kOurs, {}, kFeatureZlib), FrameOfKind(FRAME_LOGIN, "l"),
       false, false},
      {"a damaged offer", Damaged(offer), FrameOfKind(FRAME_LOGIN, "l"), false, false},
      {"a login without confirmation", offer, FrameOfKind(FRAME_LOGIN, "l"), true, false},
      {"a confirmation of another call", offer,
       WithBlock(FrameOfKind(FRAME_LOGIN, "l"), kConfirm, kOther, kOther), true, false},
      {"a confirmation with our nonce of another call", offer,
       WithBlock(FrameOfKind(FRAME_LOGIN, "l"), kConfirm, kOurs, kOther), true, false},
      {"a damaged confirmation", offer, Damaged(confirm), true, false},
      {"a login that echoes our acceptance", offer,
       WithBlock(FrameOfKind(FRAME_LOGIN, "l"), kAccept, kOurs, kTheirs), true, false},
  };
  StationRecord station{};
  // The name appears in the expected log; the login and password match the texts of the scripted
  // frames, so the identification itself passes in each case.
  std::strcpy(station.name, "Филиал");
  std::strcpy(station.login, "l");
  std::strcpy(station.password, "p");
  for (const auto& c : cases) {
    ScriptedLink link;
    Offering(link, kTheirs);
    const Bytes password = FrameOfKind(FRAME_PASSWORD, "p");
    link.scripted->deliveries = {c.hello, c.login, password};
    int32_t index = -1;
    ASSERT_TRUE(link.VerifyCaller(&station, 1, index)) << c.what;
    EXPECT_EQ(link.extended(), c.extended) << c.what;
    EXPECT_EQ(link.log, (Log{"Станция - Филиал", ProtocolLine(c.extended)})) << c.what;

    // Each reply is the frame received with its kind replaced; only the
    // block may differ, and only where we take part in the agreement.
    const auto& w = link.scripted->writes;
    ASSERT_EQ(w.size(), 3u) << c.what;
    const Bytes received[] = {c.hello, c.login, password};
    const uint8_t kinds[] = {FRAME_HELLO_REPLY, FRAME_LOGIN_ACCEPTED, FRAME_OK};
    // The first reply gets our block when the offer was good, the second when the confirmation was
    // good too, the password's reply not at all. Elsewhere the received bytes go back as they
    // came, a damaged block included.
    const bool blockOurs[] = {c.accepts, c.extended, false};
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(w[i].size(), size_t(FRAME_SIZE)) << c.what;
      Bytes expected = received[i];
      expected[1] = kinds[i];
      // Copying our block from the written frame takes it out of the comparison below, which then
      // covers the rest of the frame. The block itself is read and checked after the loop.
      if (blockOurs[i])
        std::copy(w[i].begin() + kBlockAt, w[i].begin() + kBlockAt + kNegotiationSize, expected.begin() + kBlockAt);
      EXPECT_EQ(w[i], expected) << c.what << ", reply " << i;
    }
    Negotiation n;
    if (c.accepts) {
      ASSERT_TRUE(HasBlock(w[0], kAccept, n)) << c.what;
      EXPECT_TRUE(n.caller == kOurs && n.answerer == kTheirs) << c.what;
    }
    if (c.extended) {
      ASSERT_TRUE(HasBlock(w[1], kConfirmed, n)) << c.what;
      // The last confirmation must also repeat the features agreed on, as a caller of ours falls
      // back to the basic protocol if it finds one added.
      EXPECT_TRUE(n.caller == kOurs && n.answerer == kTheirs && n.features == kPlainFeatures) << c.what;
    }
  }
}

}  // namespace
