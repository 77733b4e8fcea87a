// The secure call's primitives in the Windows build, over the statically
// linked libgcrypt of terminal.exe: the published Noise vectors, and the
// password's key as the Linux build derives it (the two must interwork).
#include <gtest/gtest.h>

#include <cstring>

#include "link/secure/password_key.h"
#include "tests/support/noise_vectors.h"

using namespace brenko;
using namespace brenko::test;

TEST(SecureCallOnWindows, NoiseVectorsAsPublished) {
  std::vector<JsonValue> vectors = LoadNoiseVectors("Z:" SOURCE_DIR "/tests/vectors/noise.json");
  ASSERT_EQ(vectors.size(), 6u);
  for (const JsonValue& v : vectors) ExpectNoiseVectorHolds(v);
}

TEST(SecureCallOnWindows, PasswordKeyAsOnLinux) {
  // The same figure as unit_password_key_test (there from Python's hashlib).
  const char password[] = "Пароль-Склад", login[] = "склад";
  NoiseKey key{}, olderKey{};
  ASSERT_TRUE(DerivePasswordKey(password, std::strlen(password), login, std::strlen(login), key));
  EXPECT_EQ(ToHex(key.data(), key.size()), "4a0d52656272b4320dc8c3c9dc301a9194a32e3f2e110cdfa871bcb1f278f0ab");
  ASSERT_TRUE(DerivePasswordKey(password, std::strlen(password), login, std::strlen(login), olderKey,
                                kOlderPasswordKeyCost));
  EXPECT_EQ(ToHex(olderKey.data(), olderKey.size()), "6bf43e23e3043d09cda2d12112fc53a76de76f2124a5681885a603674699f07f");
}
