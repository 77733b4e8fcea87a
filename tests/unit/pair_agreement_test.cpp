// The pair key's derivation against figures computed apart from this code
// (Python's hmac and hashlib.blake2s), and the answerer's choice of key.
#include <gtest/gtest.h>

#include "link/secure/pair_agreement.h"
#include "tests/support/noise_vectors.h"

using namespace brenko;
using brenko::test::ToHex;

namespace {

PairKey Counting(uint8_t from) {
  PairKey k;
  for (size_t i = 0; i < k.size(); ++i) k[i] = uint8_t(from + i);
  return k;
}

TEST(PairAgreement, DerivationMatchesTheVectors) {
  // handshake hash 00..1f, random bytes 40..5f
  const PairKey key = DerivePairKey(Counting(0x00), Counting(0x40));
  EXPECT_EQ(ToHex(key.data(), key.size()), "19317f0657fa66eff9afae7251cf123ad32b84601a371a80dd39d64a92ced27c");
  const PairKeyId id = IdOf(key);
  EXPECT_EQ(ToHex(id.data(), id.size()), "d4ec30c1421f");
  EXPECT_NE(DerivePairKey(Counting(0x01), Counting(0x40)), key) << "the handshake is mixed in";
}

TEST(PairAgreement, TheAnswererChoosesAKeyBothHoldAndNeverFallsBack) {
  const PairKey k1 = Counting(1), k2 = Counting(2), k3 = Counting(3);
  const PairKeys unpaired{}, pairing{true, {k1}}, paired{false, {k2, k1}}, other{false, {k3}};
  struct Case {
    const char* what;
    PairKeys answerer;
    PairMark offer;
    PairChoice choice;
    const PairKey* key;
  } cases[] = {
      {"an older program's caller, unpaired", unpaired, PairMark{}, PairChoice::Password, nullptr},
      {"an older program's caller, paired", paired, PairMark{}, PairChoice::RefusedPassword, nullptr},
      {"both unpaired", unpaired, EncodeOffer(unpaired), PairChoice::Password, nullptr},
      {"the caller offers the password key only", paired, EncodeOffer(unpaired), PairChoice::RefusedPassword,
       nullptr},
      {"the newest key both hold wins", paired, EncodeOffer(PairKeys{true, {k1}}), PairChoice::PairKey, &k1},
      {"a caller mid-rollover", PairKeys{false, {k1}}, EncodeOffer(PairKeys{false, {k2, k1}}), PairChoice::PairKey,
       &k1},
      {"the first key agreed but unproven", pairing, EncodeOffer(unpaired), PairChoice::Password, nullptr},
      {"no key in common", other, EncodeOffer(paired), PairChoice::RefusedUnknown, nullptr},
      {"a pair key the unpaired answerer never had", unpaired, EncodeOffer(other), PairChoice::RefusedUnknown,
       nullptr},
  };
  for (const auto& c : cases) {
    const PairKey* key = nullptr;
    const PairAnswer a = ChooseKey(c.answerer, DecodeOffer(c.offer), &key);
    EXPECT_EQ(a.choice, c.choice) << c.what;
    ASSERT_EQ(key != nullptr, c.key != nullptr) << c.what;
    if (!key) continue;
    EXPECT_EQ(*key, *c.key) << c.what;
    // The caller finds the same key from the answer on the line.
    const PairKey* callers = nullptr;
    PairKeys offered;
    offered.keys = {k2, k1};
    ASSERT_TRUE(KeyForAnswer(offered, *DecodeAnswer(EncodeAnswer(a)), &callers)) << c.what;
    EXPECT_EQ(*callers, *c.key) << c.what;
  }
}

}  // namespace
