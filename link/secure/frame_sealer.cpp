/*
 * Seals with the transport's send cipher and opens with its receive cipher; the caller supplies
 * the nonce, which must not repeat for one direction's key.
 */
#include "link/secure/frame_sealer.h"

namespace brenko {

void FrameSealer::Seal(uint64_t nonce, const NoiseBytes& associated, std::vector<uint8_t>& data) {
  NoiseBytes sealed;
  transport_->send.Seal(nonce, associated, data.data(), data.size(), sealed);
  data = std::move(sealed);
}

bool FrameSealer::Open(uint64_t nonce, const NoiseBytes& associated, const std::vector<uint8_t>& sealed,
                       std::vector<uint8_t>& plain) {
  return transport_->receive.Open(nonce, associated, sealed.data(), sealed.size(), plain);
}

}  // namespace brenko
