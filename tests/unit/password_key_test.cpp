// The call key from a station's password: scrypt as published, the program's
// constants and salt as another implementation computes them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/secure/password_key.h"
#include "link/secure/password_key_ahead.h"
#include "tests/support/noise_vectors.h"

using namespace brenko;
using namespace brenko::test;

TEST(PasswordKey, ScryptGivesThePublishedVectors) {
  // RFC 7914, section 12: N and p both reach libgcrypt in their own places.
  struct Case {
    const char *password, *salt;
    ScryptCost cost;
    const char* key;
  } cases[] = {
      {"password", "NaCl", {1024, 16},
       "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b3731622eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640"},
      {"pleaseletmein", "SodiumChloride", {16384, 1},
       "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887"},
  };
  for (const Case& c : cases) {
    NoiseBytes key(64);
    ASSERT_TRUE(DeriveScryptKey(c.password, std::strlen(c.password), c.salt, std::strlen(c.salt), c.cost,
                                key.data(), key.size()));
    EXPECT_EQ(ToHex(key), c.key) << c.password;
  }
}

TEST(PasswordKey, StationKeyFromTheLabelledSaltAtBothCosts) {
  // Expected keys from Python's hashlib.scrypt (OpenSSL), salt
  // "brenko-terminal secure call key v1\0" + login, texts in CP1251, at this
  // program's cost (N=65536 r=8 p=2) and at the older programs' (N=1024 r=8
  // p=80): a change to the salt, a cost or the text encoding breaks
  // interworking with stations already installed, and shows here.
  struct Case {
    const char *password, *login, *key, *olderKey;
  } cases[] = {
      {"correct horse battery", "branch07", "12d673915157045a09e0a8013c583eb6db40cd3eebb832a12e85eeb4d1da01f0",
       "40d23c1df1cafaa881627a146763610bd133166d1ce84d6c36829ab67d7b977e"},
      {"Пароль-Склад", "склад", "4a0d52656272b4320dc8c3c9dc301a9194a32e3f2e110cdfa871bcb1f278f0ab",
       "6bf43e23e3043d09cda2d12112fc53a76de76f2124a5681885a603674699f07f"},
  };
  for (const Case& c : cases) {
    NoiseKey key{}, olderKey{};
    ASSERT_TRUE(DerivePasswordKey(c.password, std::strlen(c.password), c.login, std::strlen(c.login), key));
    EXPECT_EQ(ToHex(key.data(), key.size()), c.key) << c.login;
    ASSERT_TRUE(DerivePasswordKey(c.password, std::strlen(c.password), c.login, std::strlen(c.login), olderKey,
                                  kOlderPasswordKeyCost));
    EXPECT_EQ(ToHex(olderKey.data(), olderKey.size()), c.olderKey) << c.login;
  }
}

// Derived ahead on its own thread, the key is the one derived in place, and
// only at the cost it was started with (an older answerer asks another).
TEST(PasswordKey, DerivedAheadIsTheSameKeyAtItsOwnCostOnly) {
  const char password[] = "пароль";
  const std::string login = "branch07";
  const ScryptCost cost{1u << 10, 1}, other{1u << 10, 2};
  NoiseKey inPlace{};
  ASSERT_TRUE(DerivePasswordKey(password, std::strlen(password), login.data(), login.size(), inPlace, cost));
  PasswordKeyAhead ahead(password, std::strlen(password), login, cost);
  EXPECT_EQ(ahead.KeyAt(other), nullptr);
  const NoiseKey* key = ahead.KeyAt(cost);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(*key, inPlace);
  EXPECT_EQ(ahead.KeyAt(cost), key);  // asked again, the same key
}
