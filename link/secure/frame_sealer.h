// The record layer of a secure call: what its handshake yields. Every
// frame's data is sealed under a nonce the frame's number gives, bound to
// the bytes that must not change on the line; each direction has its own
// key. A plain call has no sealer.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "link/secure/noise_handshake.h"

namespace brenko {

class FrameSealer {
 public:
  explicit FrameSealer(std::unique_ptr<NoiseTransport> transport) : transport_(std::move(transport)) {}
  // `data` becomes its sealed form (the tag appended).
  void Seal(uint64_t nonce, const NoiseBytes& associated, std::vector<uint8_t>& data);
  // False for data that do not open: changed, forged, or sealed under
  // another key.
  bool Open(uint64_t nonce, const NoiseBytes& associated, const std::vector<uint8_t>& sealed,
            std::vector<uint8_t>& plain);

 private:
  std::unique_ptr<NoiseTransport> transport_;
};

}  // namespace brenko
