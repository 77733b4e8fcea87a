/*
 * Encodes and decodes the 16-byte marks in which two stations name the keys they hold, and picks
 * the key for a call. The caller's EncodeOffer is read by DecodeOffer, ChooseKey picks from it,
 * and the answer returns through EncodeAnswer, DecodeAnswer and KeyForAnswer. DerivePairKey then
 * makes the next key, and KeysAfterReply and KeysAfterProof say what to hold while it replaces the
 * old one.
 */
#include "link/secure/pair_agreement.h"

#include <algorithm>
#include <cstring>

#include "link/secure/secret_wipe.h"
#include "platform/le_bytes.h"

namespace brenko {

namespace {

constexpr uint8_t kPairingVersion = 1;
constexpr char kIdLabel[] = "brenko-terminal pair key id v1";
constexpr char kKeyLabel[] = "brenko-terminal pair key v1";
constexpr uint8_t kHoldsPassword = 1;
constexpr uint8_t kDearerPassword = 2;
// An offer has two six-byte ids, at bytes 2 to 7 and 8 to 13; an answer has at most one, which
// leaves byte 8 onwards for the check.
constexpr size_t kIdAt[2] = {2, 8};
constexpr size_t kMessageCheckAt = 8;  // in the answer

bool IsZero(const PairKeyId& id) {
  return std::all_of(id.begin(), id.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

PairKeyId IdOf(const PairKey& key) {
  NoiseKey out1, out2;
  // The label goes in without its zero byte, unlike in DerivePairKey; changing either would change
  // the ids or keys and break agreement with the peer.
  NoiseHkdf(NoiseHash::Blake2s, key, reinterpret_cast<const uint8_t*>(kIdLabel), sizeof kIdLabel - 1, out1, out2);
  PairKeyId id;
  std::memcpy(id.data(), out1.data(), id.size());
  // Zero is no key at all on the line.
  if (IsZero(id)) id[0] = 1;
  WipeSecret(out2.data(), out2.size());
  return id;
}

PairKey DerivePairKey(const NoiseKey& handshakeHash, const PairKey& random) {
  // The 28 bytes of label and zero plus 32 random bytes make 60.
  uint8_t ikm[sizeof kKeyLabel + 32];
  std::memcpy(ikm, kKeyLabel, sizeof kKeyLabel);  // the label's zero byte ends it
  std::memcpy(ikm + sizeof kKeyLabel, random.data(), random.size());
  NoiseKey key, unused;
  NoiseHkdf(NoiseHash::Blake2s, handshakeHash, ikm, sizeof ikm, key, unused);
  WipeSecret(ikm, sizeof ikm);
  WipeSecret(unused.data(), unused.size());
  return key;
}

PairMark EncodeOffer(const PairKeys& held) {
  PairMark m{};
  m[0] = kPairingVersion;
  m[1] = uint8_t((held.password ? kHoldsPassword : 0) | kDearerPassword);
  // Only the first two keys fit; an unused slot stays zero, which DecodeOffer skips.
  for (size_t i = 0; i < held.keys.size() && i < 2; ++i) {
    const PairKeyId id = IdOf(held.keys[i]);
    std::memcpy(m.data() + kIdAt[i], id.data(), id.size());
  }
  return m;
}

PairOffer DecodeOffer(const PairMark& m) {
  PairOffer offer;
  if (m[0] != kPairingVersion) return offer;  // the password-derived key alone, as before pairing
  offer.pairing = true;
  offer.password = (m[1] & kHoldsPassword) != 0;
  offer.dearer = (m[1] & kDearerPassword) != 0;
  for (size_t at : kIdAt) {
    PairKeyId id;
    std::memcpy(id.data(), m.data() + at, id.size());
    if (!IsZero(id)) offer.ids.push_back(id);
  }
  return offer;
}

PairMark EncodeAnswer(const PairAnswer& answer) {
  PairMark m{};
  m[0] = kPairingVersion;
  m[1] = uint8_t(answer.choice);
  if (answer.choice == PairChoice::PairKey) std::memcpy(m.data() + kIdAt[0], answer.id.data(), answer.id.size());
  WriteLe32(m.data() + kMessageCheckAt, answer.messageCheck);
  return m;
}

std::optional<PairAnswer> DecodeAnswer(const PairMark& m) {
  // The bound is the last PairChoice value, so a choice added after it must move the bound as
  // well.
  if (m[0] != kPairingVersion || m[1] > uint8_t(PairChoice::RefusedOlderCost)) return std::nullopt;
  PairAnswer a;
  a.choice = PairChoice(m[1]);
  if (a.choice == PairChoice::PairKey) std::memcpy(a.id.data(), m.data() + kIdAt[0], a.id.size());
  a.messageCheck = ReadLe32(m.data() + kMessageCheckAt);
  return a;
}

PairAnswer ChooseKey(const PairKeys& mine, const PairOffer& theirs, const PairKey** key) {
  *key = nullptr;
  // The order of this side's keys decides. If the caller offers a new and a previous key but only
  // the previous one is held here, that one matches. `key` then points into `mine`, which must
  // outlive its use.
  for (const PairKey& k : mine.keys) {
    const PairKeyId id = IdOf(k);
    if (std::find(theirs.ids.begin(), theirs.ids.end(), id) != theirs.ids.end()) {
      *key = &k;
      return {PairChoice::PairKey, id};
    }
  }
  // Reached only without a common pair key.
  if (mine.password && theirs.password)
    return {theirs.dearer ? PairChoice::Password : PairChoice::RefusedOlderCost, {}};
  // A caller that did offer ids, none of them known here, gets RefusedUnknown instead.
  if (mine.Paired() && theirs.ids.empty()) return {PairChoice::RefusedPassword, {}};
  return {PairChoice::RefusedUnknown, {}};
}

bool KeyForAnswer(const PairKeys& mine, const PairAnswer& answer, const PairKey** key) {
  *key = nullptr;
  // True with a null `key` means the password-derived key; the refusals fall through to false.
  if (answer.choice == PairChoice::Password || answer.choice == PairChoice::OlderPassword) return mine.password;
  if (answer.choice != PairChoice::PairKey) return false;
  for (const PairKey& k : mine.keys)
    if (IdOf(k) == answer.id) {
      *key = &k;
      return true;
    }
  return false;
}

ScryptCost PasswordCostOf(const PairAnswer& answer, ScryptCost cost, ScryptCost olderCost) {
  // Any choice but Password yields the older cost, so the result means something only for the two
  // password choices.
  return answer.choice == PairChoice::Password ? cost : olderCost;
}

PairKeys KeysAfterReply(const PairKey* used, const PairKey& next) {
  PairKeys keys;
  // The password-derived key stays usable only if this call ran under it; the new key goes first,
  // so it is offered and tried before the old one.
  keys.password = used == nullptr;
  keys.keys.push_back(next);
  if (used) keys.keys.push_back(*used);
  return keys;
}

PairKeys KeysAfterProof(const PairKey& next) {
  PairKeys keys;
  // From here ChooseKey can no longer settle on the password-derived key for this side.
  keys.password = false;
  keys.keys.push_back(next);
  return keys;
}

}  // namespace brenko
