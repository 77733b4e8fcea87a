// The sending half of an extended connection: sequenced frames in flight
// within a window, kept until acknowledged, sent again when the far side's
// acknowledgements show them missing or when they time out.
//
// A frame counts as lost once a frame sent after it is acknowledged while
// it is not, so a damaged frame costs that frame, not the window. The window
// is sized from the line (its measured rate and round trip); the data frame
// size grows on a clean line and shrinks where frames get damaged.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "link/ext/ext_ack.h"
#include "link/ext/ext_frames.h"

namespace brenko {

class ExtSender {
 public:
  using Writer = std::function<bool(const std::vector<uint8_t>&)>;
  ExtSender(Writer write, uint32_t peerMaxData);

  // Applied to every sequenced frame before it is encoded (a secure call
  // seals its data); none by default.
  std::function<void(ExtFrame&)> seal;

  // The call carries files both ways: the far side's acknowledgements wait
  // behind its own frames in the modems' buffers, as ours wait behind ours.
  // The window then holds no more than the line carries in 20 s (every
  // frame of it is a wait for the far side's answers), and a time-out
  // allows for a far side's window ahead of its answer.
  void CarryBothWays() { bothWays_ = true; }

  // Room in the window for another frame now.
  bool HasRoom() const;
  // Queues and sends a sequenced frame; its number is returned.
  uint32_t Send(ExtType type, uint8_t flags, std::vector<uint8_t> data, uint64_t nowMs);
  // Takes an acknowledgement: true when it acknowledged anything new.
  bool OnAck(const ExtAck& ack, uint64_t nowMs);
  // Sends again what is lost or overdue; false when a write failed.
  bool Resend(uint64_t nowMs);
  // Everything sent has been acknowledged.
  bool AllAcknowledged() const { return flight_.empty(); }
  bool Acknowledged(uint32_t seq) const { return seq < base_; }
  // The data length the next data frame should have.
  size_t FrameData() const { return frameData_; }
  size_t WindowBytes() const { return window_; }
  size_t LargestFrameData() const { return largestData_; }
  size_t LargestWindowFrames() const { return largestWindowFrames_; }
  uint64_t ResentBytes() const { return resentBytes_; }
  // When the last acknowledgement that told anything new arrived.
  uint64_t LastProgressMs() const { return lastProgressMs_; }

 private:
  struct InFlight {
    uint32_t seq;
    std::vector<uint8_t> wire;
    size_t data;
    uint64_t order;  // when (in sends) it last went
    uint64_t sentMs;
    bool resent = false;
    bool arrived = false;  // acknowledged selectively
    bool lost = false;
  };
  bool Write(InFlight& f, uint64_t nowMs);
  void TakeSample(uint64_t rttMs, size_t bytes, uint64_t nowMs);
  void SizeWindow();
  size_t BytesInFlight() const;
  uint64_t TimeoutMs() const;

  Writer write_;
  std::deque<InFlight> flight_;  // by sequence number
  uint32_t base_ = 1, next_ = 1;
  uint64_t order_ = 0;
  size_t frameData_, maxData_, window_;
  size_t largestData_ = 0, largestWindowFrames_ = 0;
  int cleanRun_ = 0;
  // Round trip in ms: smoothed, its variation, the least seen; the rate in
  // bytes per second as acknowledgements bring it.
  double srtt_ = 0, rttvar_ = 0, minRtt_ = 0, rate_ = 0;
  uint64_t rateFromMs_ = 0;
  size_t rateBytes_ = 0;
  uint64_t rtoMs_ = 3000;
  uint64_t lastProgressMs_ = 0;
  uint64_t timerMs_ = 0;  // the time-out runs from here
  uint64_t resentBytes_ = 0;
  bool bothWays_ = false;
};

}  // namespace brenko
