// Noise's SymmetricState with BLAKE2s: the protocol name, MixHash, MixKey
// (HKDF), EncryptAndHash and Split, step by step against figures from an
// independent implementation; and two states fed the same steps agree.
#include <gtest/gtest.h>

#include <string>

#include "link/secure/noise_symmetric.h"
#include "tests/support/noise_vectors.h"

using namespace brenko;
using brenko::test::ToHex;

namespace {

// 37 characters, more than the 32 bytes of a BLAKE2s hash, so this name takes the hashed route and
// not the padded one.
const std::string kName = "Noise_NNpsk2_25519_ChaChaPoly_BLAKE2s";
const NoiseBytes kPrologue = {'p', 'r', 'o', 'l', 'o', 'g', 'u', 'e'};
const NoiseBytes kText = {'a', 'b', 'c'};

// Seals one byte so that a cipher's hidden key can be compared through its output. Each call uses
// up a nonce, so the figures below hold only for the first call on a fresh cipher. EXPECT is used
// because ASSERT cannot return from a function that has a result.
std::string Sealed(NoiseCipher& c) {
  NoiseBytes out;
  const uint8_t x = 'x';
  EXPECT_TRUE(c.EncryptWithAd({}, &x, 1, out));
  return ToHex(out);
}

}  // namespace

TEST(NoiseSymmetric, EachStepAsTheFrameworkDefinesIt) {
  NoiseSymmetric s(NoiseHash::Blake2s, kName);
  // A name longer than the hash is hashed.
  EXPECT_EQ(ToHex(s.handshakeHash().data(), 32), "78edf52b5e22dbd9208bc572555877ecd35a45230954bcc6b4d278473f830070");
  s.MixHash(kPrologue.data(), kPrologue.size());
  EXPECT_EQ(ToHex(s.handshakeHash().data(), 32), "e67e01bee2f6eb8f0449096572946077acbdd7fc276bb3988f3869c8e58c07b9");

  NoiseBytes out;
  ASSERT_TRUE(s.EncryptAndHash(kText.data(), kText.size(), out));
  EXPECT_EQ(out, kText) << "no key yet: the text passes, and is hashed";
  // The first state has now hashed the text, so a second one repeats the name and prologue steps
  // to get back to the hash checked above.
  NoiseSymmetric t(NoiseHash::Blake2s, kName);
  t.MixHash(kPrologue.data(), kPrologue.size());

  NoiseKey input{};
  input.fill(7);
  // MixKey changes the chaining key and the cipher key but not the handshake hash, so the text
  // below is sealed with the hash after the prologue as associated data.
  t.MixKey(input.data(), input.size());
  ASSERT_TRUE(t.HasKey());
  ASSERT_TRUE(t.EncryptAndHash(kText.data(), kText.size(), out));
  EXPECT_EQ(ToHex(out), "bb6063d80a73cd9257451158bf88cb64bfedbc") << "sealed under the hash as associated data";
  // The sealed bytes go into the hash, not the plain text, so a reader can follow the same step
  // from what it received.
  EXPECT_EQ(ToHex(t.handshakeHash().data(), 32), "80564ee492592bb69fe0691f75b3e11bb320f3d84cf85f245ecbfecc55411a29");

  NoiseCipher first, second;
  // Split gives one cipher for each direction. The same 'x' under the same first nonce seals
  // differently below, so the two keys differ.
  t.Split(first, second);
  EXPECT_EQ(Sealed(first), "f980f7a0147ec4991eb3313648320e54cd");
  EXPECT_EQ(Sealed(second), "2ad63acbc732b2da0e22b14fb59f22a0e4");
}

TEST(NoiseSymmetric, ANameThatFitsIsTheHashPadded) {
  // Exactly the hash length, the longest name that is still used as it stands.
  const std::string name = "Noise_NN_25519_ChaChaPoly_SHA256";  // 32 bytes
  NoiseSymmetric s(NoiseHash::Sha256, name);
  EXPECT_EQ(std::string(s.handshakeHash().begin(), s.handshakeHash().end()), name);
  NoiseSymmetric shorter(NoiseHash::Sha256, "Noise_NN");
  // Eight bytes of name are followed by 24 zero bytes, which are 48 hex digits.
  EXPECT_EQ(ToHex(shorter.handshakeHash().data(), 32), ToHex(NoiseBytes{'N', 'o', 'i', 's', 'e', '_', 'N', 'N'}) +
                                                           std::string(48, '0'));
}

TEST(NoiseSymmetric, TheReaderOpensWhatTheWriterSealedAndRefusesAChange) {
  NoiseSymmetric writer(NoiseHash::Blake2s, kName), reader(NoiseHash::Blake2s, kName);
  NoiseKey psk{};
  psk.fill(3);
  // Both states need the same psk, mixed at the same point, before either can open what the other
  // sealed.
  for (NoiseSymmetric* s : {&writer, &reader}) s->MixKeyAndHash(psk);
  NoiseBytes sealed, opened;
  ASSERT_TRUE(writer.EncryptAndHash(kText.data(), kText.size(), sealed));
  NoiseBytes changed = sealed;
  // Byte 1 lies in the three bytes of text, ahead of the tag.
  changed[1] ^= 4;
  EXPECT_FALSE(reader.DecryptAndHash(changed.data(), changed.size(), opened));
  // The genuine message opens only if the refusal left both the cipher's counter and the hash as
  // they were.
  ASSERT_TRUE(reader.DecryptAndHash(sealed.data(), sealed.size(), opened)) << "a failure changed nothing";
  EXPECT_EQ(opened, kText);
  EXPECT_EQ(writer.handshakeHash(), reader.handshakeHash());
}
