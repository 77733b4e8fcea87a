// What the identification agreed on between two stations of this program:
// the call's two nonces and the features both take. The extended transfer
// and the secure call are built on it (the agreement's bytes on the line:
// ext/ext_negotiation.h).
#pragma once
#include <array>
#include <cstdint>

namespace brenko {

// Both directions: the answerer sends its files for the caller in the same
// call, while the caller sends its own. Pipelined files: the next file goes
// before the last one's "stored" is heard, and every acknowledgement tells
// the latest files' outcomes (ext/ext_ack.h). Call dictionary: a file's zlib
// stream may be preset with the bytes of the files stored before it in the
// call (ext/call_dictionary.h).
enum ExtFeature : uint16_t {
  kFeatureExtended = 1, kFeatureZlib = 2, kFeatureSecure = 4, kFeatureBothWays = 8, kFeaturePipelined = 16,
  kFeatureCallDictionary = 32
};
inline constexpr uint16_t kOurFeatures = kFeatureExtended | kFeatureZlib | kFeatureSecure | kFeatureBothWays |
                                         kFeaturePipelined | kFeatureCallDictionary;

using Nonce = std::array<uint8_t, 8>;

struct Negotiation {
  Nonce caller{}, answerer{};
  uint16_t features = 0;    // ours in an offer; the agreed ones after
  uint32_t peerMaxData = 0; // the far side's largest frame data
};

}  // namespace brenko
