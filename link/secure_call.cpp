/*
 * Settles whether calls with a login may or must be secure, and prepares the handshake for those
 * that are. PolicyFor reads the same station options that RememberSecured writes, so one completed
 * secure call makes every later policy for that login require it, as long as the stored flag
 * stays. The handshake functions keep no state of their own and work on the frame or message
 * passed in.
 */
#include "link/secure_call.h"

#include <algorithm>
#include <cstring>

#include "config/directory_lock.h"
#include "link/secret_wipe.h"
#include "link/wire_bytes.h"

namespace brenko {

namespace {

// The call goes on meanwhile: an editor holds the lock for milliseconds.
constexpr int kRememberPatienceMs = 5000;

}  // namespace

CallPolicy PolicyFor(const char* programDir, const std::string& login, bool offer) {
  CallPolicy policy;
  policy.offer = offer;
  // Without a program directory there are no stored options, and only the offer differs from the
  // defaults.
  if (!programDir || !*programDir) return policy;
  StationOptionsTable table;
  LoadStationOptions(programDir, table);
  StationOptions o = table.For(login);
  // Options can withdraw the offer but not restore it: an `offer` of false stays false in any
  // mode.
  if (o.secure == SecureMode::Off) policy.offer = false;
  policy.require = o.secure == SecureMode::Required || o.secured;
  policy.sendOnAnswer = o.sendOnAnswer;
  return policy;
}

bool RememberSecured(const char* programDir, const std::string& login, std::string& why) {
  if (!programDir || !*programDir) return true;
  // Read afresh under the lock: an operator's edit a moment ago stays, and
  // one a moment later reads what this wrote.
  std::unique_ptr<UpdateLock> lock = LockProgramDirectory(programDir, LockKind::Exclusive, why, kRememberPatienceMs);
  if (!lock) return false;
  StationOptionsTable table;
  // Saving after a failed read could replace the other stations' options with an incomplete table.
  if (!LoadStationOptions(programDir, table)) {
    why = std::string(kStationOptionsFileName) + " cannot be read";
    return false;
  }
  StationOptions o = table.For(login);
  // Already remembered, so the file is not written again on each later call.
  if (o.secured) return true;
  o.secured = true;
  // o is a copy; the change reaches the table only through Set.
  table.Set(login, o);
  return SaveStationOptions(programDir, table, &why);
}

NoiseBytes SecurePrologue(const Negotiation& agreed, const std::string& login) {
  static constexpr uint8_t kMark[4] = {'B', 'r', 'X', '1'};
  // The size must match the fields written below: a five-byte login takes 4 + 2 + 5 = 11 bytes
  // besides the two sides of the agreement.
  NoiseBytes p(sizeof kMark + agreed.caller.size() + agreed.answerer.size() + 2 + login.size());
  WireWriter(p.data(), p.size())
      .Bytes(kMark, sizeof kMark)
      .Bytes(agreed.caller.data(), agreed.caller.size())
      .Bytes(agreed.answerer.data(), agreed.answerer.size())
      .U16(agreed.features)
      .Bytes(reinterpret_cast<const uint8_t*>(login.data()), login.size());
  return p;
}

void PutHandshakeMessage(LinkFrame& frame, const NoiseBytes& message) {
  const size_t n = std::min(message.size(), size_t(PAYLOAD_SIZE));
  std::memset(frame.payload, 0, PAYLOAD_SIZE);
  if (n) std::memcpy(frame.payload, message.data(), n);
  frame.SetLength(uint32_t(n));
}

bool TakeHandshakeMessage(const LinkFrame& frame, NoiseBytes& message) {
  const uint32_t n = frame.Length();
  if (n > uint32_t(PAYLOAD_SIZE)) return false;
  message.assign(frame.payload, frame.payload + n);
  return true;
}

std::unique_ptr<NoiseHandshake> StartHandshake(bool caller, const Negotiation& agreed, const std::string& login,
                                               const char* password, size_t passwordLength, ScryptCost cost) {
  NoiseKeys keys;
  keys.psk = NoiseKey{};
  if (!DerivePasswordKey(password, passwordLength, login.data(), login.size(), *keys.psk, cost))
    return nullptr;
  auto hs = std::make_unique<NoiseHandshake>(kSecureCallProtocol, caller, SecurePrologue(agreed, login), keys);
  return hs->Valid() ? std::move(hs) : nullptr;
}

}  // namespace brenko
