// Noise's CipherState: ChaCha20-Poly1305 under the nonce 4 zero bytes | the
// counter little-endian (figures from an independent implementation), a
// counter that moves only on success, and no key meaning no encryption.
#include <gtest/gtest.h>

#include <string>

#include "link/secure/noise_cipher.h"
#include "tests/support/noise_vectors.h"

using namespace brenko;
using brenko::test::ToHex;

namespace {

// The key is the bytes 0, 1, 2 and so on, fixed so that the sealed figures can be compared as
// constants. The cipher returned has its counter at 0, so every call gives an equal, independent
// starting point.
NoiseCipher Keyed() {
  NoiseKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i);
  NoiseCipher c;
  c.InitializeKey(key);
  return c;
}

// Associated data is authenticated but not sent: it adds nothing to the sealed length, and opening
// needs the same bytes again.
const NoiseBytes kAd = {'a', 'd'};
const NoiseBytes kPlain = {'h', 'e', 'l', 'l', 'o'};

}  // namespace

TEST(NoiseCipher, SealsUnderTheNonceLayoutAndTheCounterCountsEachMessage) {
  // Each figure is 21 bytes, five of text and a 16-byte tag. The last nonce has eight different
  // bytes, so any slip in their order shows: little-endian they follow the four zeros as 08 07 06
  // 05 04 03 02 01.
  struct Case {
    uint64_t nonce;
    const char* sealed;
  } cases[] = {
      {0, "70dd2e5dc2a01c47ad11cc8fb4da686f7449ce51cd"},
      {1, "f7329f33daea64b0262927f7780ddcddae879c6cf5"},
      {0x0102030405060708, "982cc188c470553bfb5182218e71c7b4be8e2490e3"},
  };
  // Seal and Open take the nonce from the caller and leave the object's counter alone, so one
  // const cipher serves all the cases.
  const NoiseCipher cipher = Keyed();
  for (const Case& c : cases) {
    NoiseBytes out, back;
    ASSERT_TRUE(cipher.Seal(c.nonce, kAd, kPlain.data(), kPlain.size(), out));
    EXPECT_EQ(ToHex(out), c.sealed) << c.nonce;
    ASSERT_TRUE(cipher.Open(c.nonce, kAd, out.data(), out.size(), back));
    EXPECT_EQ(back, kPlain);
  }
  // With its own counter the cipher must reproduce the first two figures, nonces 0 and 1. The
  // third case is out of reach by counting.
  NoiseCipher counting = Keyed();
  for (int i = 0; i < 2; ++i) {
    NoiseBytes out;
    ASSERT_TRUE(counting.EncryptWithAd(kAd, kPlain.data(), kPlain.size(), out));
    EXPECT_EQ(ToHex(out), cases[i].sealed) << "message " << i;
  }
  // The counter holds the nonce of the next message, not of the last one.
  EXPECT_EQ(counting.nonce(), 2u);
}

TEST(NoiseCipher, WhatDoesNotOpenLeavesTheCounterAndHandsOutNothing) {
  NoiseCipher sender = Keyed(), receiver = Keyed();
  NoiseBytes sealed, out;
  ASSERT_TRUE(sender.EncryptWithAd(kAd, kPlain.data(), kPlain.size(), sealed));
  // The sealed text is five bytes and then the tag, so changing byte 0 hits the text and changing
  // the last byte hits the tag. The short case keeps 15 bytes, too few to hold a tag at all.
  struct Case {
    const char* what;
    NoiseBytes ad;
    NoiseBytes text;
  } cases[] = {
      {"another associated data", {'x'}, sealed},
      {"a changed byte", kAd, [&] { NoiseBytes t = sealed; t[0] ^= 1; return t; }()},
      {"a changed tag", kAd, [&] { NoiseBytes t = sealed; t.back() ^= 0x80; return t; }()},
      {"shorter than a tag", kAd, NoiseBytes(sealed.begin(), sealed.begin() + kNoiseTagLength - 1)},
  };
  // One receiver takes all the bad messages in turn. Had any of them moved its counter from 0, the
  // genuine message, sealed under nonce 0, would no longer open after the loop.
  for (const Case& c : cases) {
    EXPECT_FALSE(receiver.DecryptWithAd(c.ad, c.text.data(), c.text.size(), out)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
    EXPECT_EQ(receiver.nonce(), 0u) << c.what;
  }
  ASSERT_TRUE(receiver.DecryptWithAd(kAd, sealed.data(), sealed.size(), out));
  EXPECT_EQ(out, kPlain);
  EXPECT_EQ(receiver.nonce(), 1u);
}

TEST(NoiseCipher, WithoutAKeyTextPassesAndTheLastNonceIsNeverUsed) {
  NoiseCipher none;
  NoiseBytes out;
  EXPECT_FALSE(none.HasKey());
  // Without a key no tag is added: five bytes in, the same five out.
  ASSERT_TRUE(none.EncryptWithAd(kAd, kPlain.data(), kPlain.size(), out));
  EXPECT_EQ(out, kPlain);
  EXPECT_FALSE(none.Seal(0, kAd, kPlain.data(), kPlain.size(), out)) << "an explicit seal needs a key";

  NoiseCipher spent = Keyed();
  // The largest 64-bit value is reserved and must not seal a message; refusing it also keeps the
  // counter from wrapping round to nonces already used.
  spent.SetNonce(~uint64_t(0));
  EXPECT_FALSE(spent.EncryptWithAd(kAd, kPlain.data(), kPlain.size(), out));
  // The buffer held the plain text after the keyless call above, so finding it empty shows that a
  // refusal clears old contents.
  EXPECT_TRUE(out.empty());
  // One below the reserved value is the last nonce that works. The earlier refusal did not disable
  // the cipher.
  spent.SetNonce(~uint64_t(0) - 1);
  EXPECT_TRUE(spent.EncryptWithAd(kAd, kPlain.data(), kPlain.size(), out));
}
