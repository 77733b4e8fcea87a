// Pairing: how two stations of this program come to share a random key for
// their secure calls in place of the password-derived one, and roll it over
// at every call without ever leaving each other without a key in common
// (docs/SECURE_CALL.md, "Pairing").
//
// The caller says which keys it holds in the handshake mark; the answerer
// chooses one it holds too (a pair key before the password-derived one, and
// never the password-derived one once it is paired) and says which in its
// reply's mark; its second message carries 32 random bytes from which both
// derive the next pair key, bound to the call's handshake hash.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/call/pair_keys.h"
#include "link/secure/noise_handshake.h"
#include "link/secure/password_key.h"

namespace brenko {

inline constexpr size_t kPairMarkSize = 16;
using PairMark = std::array<uint8_t, kPairMarkSize>;
using PairKeyId = std::array<uint8_t, 6>;

// What names a pair key on the line: six bytes of a keyed hash of it.
PairKeyId IdOf(const PairKey& key);

// The next pair key: HKDF-BLAKE2s with the handshake hash after the second
// message as its chaining key and the label and the answerer's random bytes
// as its input.
PairKey DerivePairKey(const NoiseKey& handshakeHash, const PairKey& random);

// The caller's offer: the keys it holds for the answerer.
struct PairOffer {
  bool pairing = false;   // false: a caller that knows no pairing
  bool password = true;   // it holds the password-derived key
  bool dearer = false;    // it derives that key at kPasswordKeyCost (false: the older cost)
  std::vector<PairKeyId> ids;
};
PairMark EncodeOffer(const PairKeys& held);
PairOffer DecodeOffer(const PairMark& mark);

// The answerer's answer: the key its second message is sealed under, or why
// there is none.
enum class PairChoice : uint8_t {
  OlderPassword = 0,     // the password-derived key at the older cost (an older answerer)
  PairKey = 1,           // the pair key `id`
  RefusedPassword = 2,   // paired here, and the caller offered only the password-derived key
  RefusedUnknown = 3,    // no key of the caller's is held here
  Password = 4,          // the password-derived key at kPasswordKeyCost
  RefusedOlderCost = 5,  // the caller derives the password-derived key at the older cost only
};
inline bool IsRefusal(PairChoice c) {
  return c == PairChoice::RefusedPassword || c == PairChoice::RefusedUnknown || c == PairChoice::RefusedOlderCost;
}
struct PairAnswer {
  PairChoice choice = PairChoice::Password;
  PairKeyId id{};
  // The CRC-32 of message 2 as the answerer wrote it (0: not told, an
  // older program): a message that does not open but matches it was sealed
  // under another key; one that does not match was damaged on the line.
  uint32_t messageCheck = 0;
};
PairMark EncodeAnswer(const PairAnswer& answer);
// None from a mark without the pairing version.
std::optional<PairAnswer> DecodeAnswer(const PairMark& mark);

// The answerer's choice among the keys both hold; `key` is the pair key
// chosen (null for the password-derived key or a refusal).
// The password-derived key only at this program's cost: granting the older
// one to a caller that asks for it would let any impostor ask.
PairAnswer ChooseKey(const PairKeys& mine, const PairOffer& theirs, const PairKey** key);
// The caller's key for that answer: false when it holds no such key (the
// password-derived one included).
bool KeyForAnswer(const PairKeys& mine, const PairAnswer& answer, const PairKey** key);
// The cost the caller derives the password-derived key at for that answer.
ScryptCost PasswordCostOf(const PairAnswer& answer, ScryptCost cost, ScryptCost olderCost);

// What each side keeps as the call goes on. `used` is the pair key the call
// ran under (null: the password-derived key), `next` the one it agreed.
// The caller, once the second message has verified and before its proof
// goes: both, so whichever the answerer ends with is still held.
PairKeys KeysAfterReply(const PairKey* used, const PairKey& next);
// The answerer once the proof opens, and the caller once a sealed frame of
// the answerer's opens (the answerer, which keeps its keys before it seals
// anything, holds the new one alone): the new key alone.
PairKeys KeysAfterProof(const PairKey& next);

}  // namespace brenko
