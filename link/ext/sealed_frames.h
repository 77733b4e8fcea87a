// The extended frames of a secure call under the sealer its handshake
// yielded: each frame's data sealed under a nonce its number gives (the
// acknowledgements' numbers apart from the sequenced frames'), bound to its
// type, flags and number. A plain call has no sealer, and every frame but
// a refusal passes as it came.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "link/ext/ext_frames.h"
#include "link/secure/frame_sealer.h"

namespace brenko {

class SealedFrames {
 public:
  // `secured`: told when the far side's first sealed frame opens.
  SealedFrames(std::unique_ptr<FrameSealer> sealer, std::function<void()> secured)
      : sealer_(std::move(sealer)), secured_(std::move(secured)) {}

  bool secure() const { return sealer_ != nullptr; }
  // A frame that goes again goes as it was, under the same nonce.
  void Seal(ExtFrame& f);
  // False for a frame that does not open: changed, forged, or sealed under
  // another key; and for an acknowledgement no newer than the last one.
  bool Open(ExtFrame& f);
  // Whether a frame of the far side has opened, and whether its first
  // frames came under another key (or as the caller's refusal).
  bool opened() const { return opened_; }
  bool wrongKey() const { return wrongKey_; }

 private:
  std::unique_ptr<FrameSealer> sealer_;
  std::function<void()> secured_;
  bool opened_ = false;
  bool wrongKey_ = false;
  uint64_t lastAckIn_ = 0;
};

}  // namespace brenko
