// The handshake as the program runs it (NNpsk2, fresh ephemeral keys): what
// completes and what ends it for good.
#include <gtest/gtest.h>

#include "link/secure/noise_handshake.h"

using namespace brenko;

namespace {

// The psk is optional in NoiseKeys, so it is given a value before fill reaches through it. A plain
// NoiseKeys{} has none, which the misuse test relies on.
NoiseKeys WithPsk(uint8_t fill) {
  NoiseKeys keys;
  keys.psk = NoiseKey{};
  keys.psk->fill(fill);
  return keys;
}

// The prologue is never sent. Each side hashes its own copy, so the two must match byte for byte.
const NoiseBytes kPrologue = {'n', 'o', 'n', 'c', 'e', 's'};

}  // namespace

TEST(NoiseHandshake, ProtocolNamesRoundTripAndOthersAreRefused) {
  EXPECT_EQ(kSecureCallProtocol.Name(), "Noise_NNpsk2_25519_ChaChaPoly_BLAKE2s");
  NoiseProtocol p;
  for (const char* name : {"Noise_NN_25519_ChaChaPoly_SHA256", "Noise_XXpsk3_25519_ChaChaPoly_BLAKE2s"}) {
    ASSERT_TRUE(ParseNoiseProtocol(name, p)) << name;
    EXPECT_EQ(p.Name(), name);
  }
  // Apart from the empty string, each name has one part that is not supported: the pattern, the
  // curve, the cipher or the hash. XX is refused here although XXpsk3 is accepted above, so a
  // pattern is not known merely because its psk form is.
  for (const char* name : {"", "Noise_XX_25519_ChaChaPoly_BLAKE2s", "Noise_NN_448_ChaChaPoly_BLAKE2s",
                           "Noise_NN_25519_AESGCM_SHA256", "Noise_NNpsk2_25519_ChaChaPoly_BLAKE2b"})
    EXPECT_FALSE(ParseNoiseProtocol(name, p)) << name;
}

TEST(NoiseHandshake, FreshEphemeralsGiveEqualHashesOnBothSidesAndNewBytesEachTime) {
  NoiseBytes firstMessage[2];
  // Both rounds use the same psk and prologue, leaving the ephemeral keys as the only source of
  // difference between the two first messages. The loop variable is a reference, so assigning m1
  // to it at the end fills the array.
  for (NoiseBytes& seen : firstMessage) {
    NoiseHandshake initiator(kSecureCallProtocol, true, kPrologue, WithPsk(7));
    NoiseHandshake responder(kSecureCallProtocol, false, kPrologue, WithPsk(7));
    NoiseBytes m1, m2, payload;
    ASSERT_TRUE(initiator.WriteMessage({}, m1));
    // e, then the empty payload already sealed: with a psk in the pattern
    // the ephemeral key itself is mixed into the cipher key.
    EXPECT_EQ(m1.size(), 32u + kNoiseTagLength);
    ASSERT_TRUE(responder.ReadMessage(m1, payload));
    ASSERT_TRUE(responder.WriteMessage({'o', 'k'}, m2));
    // A 32-byte ephemeral key, the two bytes of "ok" and a 16-byte tag: 50 bytes.
    EXPECT_EQ(m2.size(), 32u + 2 + kNoiseTagLength);
    ASSERT_TRUE(initiator.ReadMessage(m2, payload));
    EXPECT_EQ(payload, (NoiseBytes{'o', 'k'}));
    // NN has two messages, so both sides are finished once the initiator has read the reply.
    EXPECT_TRUE(initiator.Finished() && responder.Finished());
    EXPECT_EQ(initiator.handshakeHash(), responder.handshakeHash());
    seen = m1;
  }
  EXPECT_NE(firstMessage[0], firstMessage[1]);
}

// The prologue is already in the hash that authenticates message 1, so a different one fails
// there. The psk is mixed in only at the end of message 2's tokens, so a wrong one goes unnoticed
// until the initiator reads the reply.
TEST(NoiseHandshake, AnyDisagreementFailsTheHandshakeAtTheFirstMessageThatCarriesIt) {
  struct Case {
    const char* what;
    NoiseBytes responderPrologue;
    uint8_t responderPsk;
    // With an empty payload message 2 is 48 bytes: 0 to 31 are the key and 32 to 47 the tag. Byte
    // 3 therefore changes the key, byte 40 the tag, and 999 changes nothing.
    size_t flipByte;  // in message 2; past its end: none
    int failsAt;      // 1: the responder reading message 1, 2: the initiator reading message 2
  } cases[] = {
      {"another prologue", {'o', 't', 'h', 'e', 'r'}, 7, 999, 1},
      {"another psk", kPrologue, 8, 999, 2},
      {"a changed ephemeral key", kPrologue, 7, 3, 2},
      {"a changed tag", kPrologue, 7, 40, 2},
  };
  for (const Case& c : cases) {
    NoiseHandshake initiator(kSecureCallProtocol, true, kPrologue, WithPsk(7));
    NoiseHandshake responder(kSecureCallProtocol, false, c.responderPrologue, WithPsk(c.responderPsk));
    NoiseBytes m1, m2, payload;
    ASSERT_TRUE(initiator.WriteMessage({}, m1));
    EXPECT_EQ(responder.ReadMessage(m1, payload), c.failsAt != 1) << c.what;
    if (c.failsAt == 1) {
      EXPECT_FALSE(responder.Valid()) << c.what;
      // A responder that has failed cannot write message 2, so there is nothing left to check for
      // this case.
      continue;
    }
    ASSERT_TRUE(responder.WriteMessage({}, m2));
    if (c.flipByte < m2.size()) m2[c.flipByte] ^= 1;
    EXPECT_FALSE(initiator.ReadMessage(m2, payload)) << c.what;
    EXPECT_FALSE(initiator.Valid()) << c.what;
    NoiseTransport unused;
    // After a failure no transport keys may be handed out.
    EXPECT_FALSE(initiator.Split(unused)) << c.what;
  }
}

// Failure is permanent, so each block builds a handshake of its own.
TEST(NoiseHandshake, MisuseAndMalformedMessagesEndTheHandshake) {
  {
    NoiseHandshake noPsk(kSecureCallProtocol, true, kPrologue, NoiseKeys{});
    NoiseBytes m;
    // A constructor has no result to return, so the missing psk shows through Valid before any
    // message is tried.
    EXPECT_FALSE(noPsk.Valid());
    EXPECT_FALSE(noPsk.WriteMessage({}, m));
  }
  {
    NoiseHandshake responder(kSecureCallProtocol, false, kPrologue, WithPsk(7));
    NoiseBytes m;
    EXPECT_FALSE(responder.WriteMessage({}, m)) << "the initiator speaks first";
    EXPECT_FALSE(responder.Valid());
  }
  {
    NoiseHandshake responder(kSecureCallProtocol, false, kPrologue, WithPsk(7));
    NoiseBytes payload;
    EXPECT_FALSE(responder.ReadMessage(NoiseBytes(31, 1), payload)) << "shorter than a key";
    EXPECT_FALSE(responder.Valid());
  }
  {
    // An ephemeral key of small order (here zero) would fix the shared
    // secret whatever the responder's key: refused. (NN, whose first
    // message is the bare key, so a forged one passes the reading.)
    NoiseHandshake responder(NoiseProtocol{NoisePattern::NN, NoiseHash::Blake2s}, false, kPrologue, NoiseKeys{});
    NoiseBytes payload, m2;
    // With no key agreed yet, 32 bytes are a complete message with an empty payload, and reading
    // does no key agreement. That happens when the reply is written, which is where the zero key
    // is caught.
    ASSERT_TRUE(responder.ReadMessage(NoiseBytes(32, 0), payload));
    EXPECT_FALSE(responder.WriteMessage({}, m2));
  }
  {
    NoiseHandshake initiator(kSecureCallProtocol, true, kPrologue, WithPsk(7));
    NoiseBytes m1, payload;
    ASSERT_TRUE(initiator.WriteMessage({}, m1));
    EXPECT_FALSE(initiator.WriteMessage({}, m1)) << "two messages in a row";
    EXPECT_FALSE(initiator.WriteMessage(NoiseBytes(kNoiseMaxMessage), m1)) << "stays failed";
  }
  {
    NoiseHandshake initiator(kSecureCallProtocol, true, kPrologue, WithPsk(7));
    NoiseBytes m1;
    // The payload is 65504 bytes; the 32-byte key alone brings the message to 65536, one over the
    // limit, before the tag is counted.
    EXPECT_FALSE(initiator.WriteMessage(NoiseBytes(kNoiseMaxMessage - 31), m1)) << "longer than 65535 bytes";
    EXPECT_TRUE(m1.empty());
  }
}
