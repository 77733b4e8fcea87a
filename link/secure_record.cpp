#include "link/secure_record.h"

namespace brenko {

bool RecordSealer::Seal(const NoiseBytes& header, const NoiseBytes& payload, NoiseBytes& record) {
  if (!cipher_.Seal(next_, header, payload.data(), payload.size(), record)) return false;
  ++next_;
  return true;
}

RecordVerdict RecordOpener::Open(uint64_t sequence, const NoiseBytes& header, const NoiseBytes& record,
                                 NoiseBytes& payload) {
  payload.clear();
  if (sequence < expected_) return RecordVerdict::Replayed;
  if (sequence > expected_) return RecordVerdict::Ahead;
  if (!cipher_.Open(sequence, header, record.data(), record.size(), payload)) return RecordVerdict::Forged;
  ++expected_;
  return RecordVerdict::Opened;
}

}  // namespace brenko
