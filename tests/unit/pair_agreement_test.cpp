// The pair key's derivation against figures computed apart from this code
// (Python's hmac and hashlib.blake2s), and the answerer's choice of key.
#include <gtest/gtest.h>

#include "link/secure/pair_agreement.h"
#include "tests/support/noise_vectors.h"

using namespace brenko;
using brenko::test::ToHex;

namespace {

// Byte i is from + i, cut to eight bits, so different starts give keys that differ in every byte
// and a mix-up of keys shows.
PairKey Counting(uint8_t from) {
  PairKey k;
  for (size_t i = 0; i < k.size(); ++i) k[i] = uint8_t(from + i);
  return k;
}

// The two inputs differ, so arguments taken in the wrong order would miss the expected figure too.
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
  // Keys stand newest first. The flag is true while the first key is unproven: that answerer still
  // accepts the password, while one with the flag false and a key held refuses it.
  const PairKeys unpaired{}, pairing{true, {k1}}, paired{false, {k2, k1}}, other{false, {k3}};
  struct Case {
    const char* what;
    PairKeys answerer;
    PairMark offer;
    PairChoice choice;
    // Null where no pair key may come out; otherwise compared by value, since the answerer holds
    // its own copies.
    const PairKey* key;
  } cases[] = {
      // The older cost is not granted even unpaired: an impostor would ask for it.
      {"an older program's caller, unpaired", unpaired, PairMark{}, PairChoice::RefusedOlderCost, nullptr},
      {"an older pairing program's caller, unpaired", unpaired, PairMark{1, 1}, PairChoice::RefusedOlderCost,
       nullptr},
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
    // Reset for each case, so that a key left by the case before cannot pass for this one's.
    const PairKey* key = nullptr;
    const PairAnswer a = ChooseKey(c.answerer, DecodeOffer(c.offer), &key);
    EXPECT_EQ(a.choice, c.choice) << c.what;
    // Fatal on a mismatch, because both pointers are dereferenced below.
    ASSERT_EQ(key != nullptr, c.key != nullptr) << c.what;
    if (!key) continue;
    EXPECT_EQ(*key, *c.key) << c.what;
    // The caller finds the same key from the answer on the line.
    const PairKey* callers = nullptr;
    // Both cases that reach this point expect k1, which stands second here, so a lookup that took
    // the first key without comparing ids would fail.
    PairKeys offered;
    offered.keys = {k2, k1};
    ASSERT_TRUE(KeyForAnswer(offered, *DecodeAnswer(EncodeAnswer(a)), &callers)) << c.what;
    EXPECT_EQ(*callers, *c.key) << c.what;
  }
}

TEST(PairAgreement, TheMarksOnTheLine) {
  // docs/SECURE_CALL.md, "The marks": bytes 28..43 of the agreement block.
  const PairKey k1 = Counting(1), k2 = Counting(2);
  const PairKeyId id1 = IdOf(k1), id2 = IdOf(k2);
  // Byte 0 is the pairing version and byte 1 the kind; the bytes not named are zero, so the
  // comparison covers the unused tail as well.
  PairMark offer{1, 3};
  EXPECT_EQ(EncodeOffer(PairKeys{}), offer) << "unpaired: the password-derived key, at this program's cost";
  // With ids the kind is 2: the newest id fills bytes 2..7, the older one bytes 8..13.
  offer = {1, 2};
  std::copy(id2.begin(), id2.end(), offer.begin() + 2);
  std::copy(id1.begin(), id1.end(), offer.begin() + 8);
  EXPECT_EQ(EncodeOffer(PairKeys{false, {k2, k1}}), offer) << "paired: both ids, the newest first";
  // Kind 1 in an answer means a pair key, named by the id at byte 2; the same 1 in an offer marks
  // an older pairing program, so a mark is read by its direction.
  PairMark answer{1, 1};
  std::copy(id2.begin(), id2.end(), answer.begin() + 2);
  EXPECT_EQ(EncodeAnswer({PairChoice::PairKey, id2}), answer);
  EXPECT_EQ(EncodeAnswer({PairChoice::Password, {}}), (PairMark{1, 4}));
  EXPECT_EQ(EncodeAnswer({PairChoice::RefusedOlderCost, {}}), (PairMark{1, 5}));
  EXPECT_FALSE(DecodeAnswer(PairMark{1, 6})) << "a choice this program does not know";
  EXPECT_FALSE(DecodeAnswer(PairMark{})) << "no pairing version";
}

TEST(PairAgreement, TheCallerDerivesThePasswordKeyAtTheCostTheAnswerNames) {
  // The two costs differ in n, so comparing n alone tells which was picked.
  const ScryptCost dear{1ul << 16, 2}, older{1ul << 10, 80};
  struct Case {
    PairMark answer;
    unsigned long n;
  } cases[] = {
      {PairMark{1, 4}, dear.n},   // an answerer of this program
      {PairMark{1, 0}, older.n},  // one of the pairing program before it
  };
  for (const Case& c : cases) {
    const PairAnswer a = *DecodeAnswer(c.answer);
    const PairKey* key = nullptr;
    // True with the key left null means agreement on the password-derived key.
    EXPECT_TRUE(KeyForAnswer(PairKeys{}, a, &key));
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(PasswordCostOf(a, dear, older).n, c.n) << int(c.answer[1]);
    // The same answer fails once the caller holds a pair key, at either cost.
    EXPECT_FALSE(KeyForAnswer(PairKeys{false, {Counting(1)}}, a, &key)) << "never once paired";
  }
}

}  // namespace
