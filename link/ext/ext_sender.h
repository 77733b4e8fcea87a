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

  // The call carries files both ways: our acknowledgements of the far
  // side's frames wait behind whatever of ours is written and not yet on
  // the line (the port's and the modem's buffers). Data frames then last a
  // fraction of a second on the line (a few seconds on a slow line, where
  // their own bytes and their acknowledgements would take too much of it),
  // the window is sized by time, and the writes are paced at the line's
  // rate so that about one frame waits in those buffers; a time-out allows
  // for a far side's window ahead of its answer. They start from the rate
  // the modem told at CONNECT (bits per second); where it told none they
  // are those of a call one way (frames of a kilobyte, a 16 KB window)
  // until the rate is measured.
  void CarryBothWays(uint32_t connectBitsPerSecond);
  // The far side has sent all it will: nothing of its waits behind ours,
  // and the line is ours as in a call one way.
  void FarSideDone();

  // Room in the window, and both ways in the pace, for another frame now.
  bool HasRoom() const;
  // Both ways: the pace's clock, and an acknowledgement of ours written (it
  // takes the line's time as our frames do).
  void Tick(uint64_t nowMs);
  void WroteAck(size_t bytes, uint64_t nowMs);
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
  size_t FrameData() const;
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
    // Both ways: our own bytes ahead of it in the buffers (in the line's
    // time), and our acknowledgements written just before it.
    double aheadMs = 0;
    size_t acksBefore = 0;
    bool resent = false;
    bool arrived = false;  // acknowledged selectively
    bool lost = false;
  };
  bool Write(InFlight& f, uint64_t nowMs);
  bool WindowHasRoom() const;
  void Queued(size_t bytes, uint64_t nowMs);
  void MeasureSharedRate(uint64_t nowMs);
  void TakeSample(uint64_t rttMs, size_t bytes, uint64_t nowMs);
  void SizeWindow();
  void SizeSharedWindow();
  void TakeBase(double ms);
  double FarQueueBytes() const;
  size_t BytesInFlight() const;
  uint64_t TimeoutMs() const;
  void Shrink();

  Writer write_;
  std::deque<InFlight> flight_;  // by sequence number
  uint32_t base_ = 1, next_ = 1;
  uint64_t order_ = 0;
  size_t frameData_, maxData_, window_;
  size_t largestData_ = 0, largestWindowFrames_ = 0;
  int cleanRun_ = 0;
  bool lossSeen_ = false;  // a frame of the call lost, or its time-out run out
  // Round trip in ms: smoothed, its variation, the least seen; the rate in
  // bytes per second as acknowledgements bring it.
  double srtt_ = 0, rttvar_ = 0, minRtt_ = 0, rate_ = 0;
  uint64_t rateFromMs_ = 0;
  size_t rateBytes_ = 0;
  uint64_t rtoMs_ = 3000;
  int backoff_ = 0;  // time-outs in a row with nothing back: the wait doubles for each
  uint64_t lastProgressMs_ = 0;
  uint64_t timerMs_ = 0;  // the time-out runs from here
  uint64_t resentBytes_ = 0;
  bool bothWays_ = false;
  // Both ways: the bytes written and not yet on the line, as of
  // queuedAtMs_, and the pace's count of them.
  double queued_ = 0, paced_ = 0;
  double baseRtt_ = 0;  // smoothed round trip less our queue ahead of the frame
  size_t acksWritten_ = 0;
  // The rate's measure: bytes known to have left, the period's start, and
  // when the newest frame acknowledged was written.
  uint64_t delivered_ = 0, periodDelivered_ = 0;
  uint64_t periodFromMs_ = 0, periodSentFromMs_ = 0, newestAckedSentMs_ = 0;
  uint64_t queuedAtMs_ = 0;
  // A data frame's bytes besides its data (a secure call's seal adds some).
  size_t frameOverhead_ = kExtOverhead;
};

}  // namespace brenko
