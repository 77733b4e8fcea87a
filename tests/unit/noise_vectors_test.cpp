// NoiseHandshake against the published vectors for NN, NNpsk2 and XXpsk3 with
// BLAKE2s and SHA-256: every message byte for byte and the handshake hash.
#include <gtest/gtest.h>

#include "tests/support/noise_vectors.h"

using namespace brenko;
using namespace brenko::test;

TEST(NoiseVectors, EveryMessageAndTheHandshakeHashAsPublished) {
  std::vector<JsonValue> vectors = LoadNoiseVectors(std::string(SOURCE_DIR) + "/tests/vectors/noise.json");
  ASSERT_EQ(vectors.size(), 6u);
  for (const JsonValue& v : vectors) ExpectNoiseVectorHolds(v);
}
