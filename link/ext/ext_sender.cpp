#include "link/ext/ext_sender.h"

#include <algorithm>
#include <cmath>

namespace brenko {

namespace {

constexpr size_t kSmallestData = 256;
constexpr size_t kFirstData = 1024;
constexpr size_t kLargestData = 4096;
constexpr size_t kFirstWindow = 16 * 1024;
constexpr size_t kMostWindow = 64 * 1024;
// Frames in flight: an acknowledgement tells of 32 beyond its first gap.
constexpr size_t kMostFrames = 33;
// Frames grow after this many clean acknowledgements in a row; one way,
// until the call's first loss, after every one (a clean line's call paid a
// frame's bytes besides its data 16 times over before its frames were the
// largest: 0.5 % of a 60 KB file). Both ways the frames' time bounds them.
// Only a frame of the size they have counts: a file's announcement of a
// few dozen bytes that arrives tells nothing of a frame of kilobytes on a
// line that damages bytes.
constexpr int kCleanRunToGrow = 8;
constexpr uint64_t kFirstTimeoutMs = 10'000;
constexpr uint64_t kLeastTimeoutMs = 2'000;
constexpr uint64_t kMostTimeoutMs = 30'000;
constexpr int kMostBackoffs = 1;  // the wait doubles once, to at most kMostTimeoutMs
constexpr uint64_t kRatePeriodMs = 2'000;
// Both ways: a rate period spans this many windows; a line quiet this long
// starts a new one.
constexpr double kRatePeriodWindows = 3;
constexpr uint64_t kIdleLineMs = 100;
// Both ways: the most line time a window may hold, and what a far side
// that does not pace keeps in flight ahead of its answers (up to that
// time, at least three of its largest frames).
constexpr double kMostQueueSeconds = 20;
constexpr size_t kLeastSharedFrames = 3;
// Both ways: a data frame's time on the line (what an acknowledgement may
// wait behind), and its least data. On a slow line a frame lasts longer:
// its own bytes besides the data and the far side's acknowledgement of it
// take at most this share of the line.
constexpr double kSharedFrameSeconds = 0.75;
constexpr double kSharedOverheadShare = 0.08;
constexpr size_t kAckBytes = 40;  // one with no file state, sealed
constexpr size_t kSmallestSharedData = 64;
// A byte on the line: a start bit, eight data bits and a stop bit.
constexpr double kBitsPerByte = 10;
// Both ways, the window holds this many round trips (less our own queue)
// and frames besides: the one on the line and the one the pace lets wait.
constexpr double kSharedWindowRoundTrips = 2;
constexpr double kSharedWindowFrames = 2;
// The pace spreads what the window lets go at once (an acknowledgement of
// several frames) over half its time on the line; it runs ahead of the
// measured rate, or a rate measured at the pace's own speed could never
// grow to the line's.
constexpr double kPaceAhead = 2;
// A data frame goes once what waits ahead of it (at the rate measured) is
// at most this share of a frame: the frame on the line and the next, no
// more, are what an acknowledgement written meanwhile waits behind.
constexpr double kQueuedFrames = 0.5;

}  // namespace

ExtSender::ExtSender(Writer write, uint32_t peerMaxData)
    : write_(std::move(write)),
      frameData_(0),
      maxData_(std::clamp<size_t>(peerMaxData, kSmallestData, kLargestData)),
      window_(kFirstWindow) {
  frameData_ = std::min(kFirstData, maxData_);
  rtoMs_ = kFirstTimeoutMs;
}

size_t ExtSender::BytesInFlight() const {
  size_t n = 0;
  for (const auto& f : flight_)
    if (!f.arrived) n += f.wire.size();
  return n;
}

void ExtSender::CarryBothWays(uint32_t connectBitsPerSecond) {
  bothWays_ = true;
  rate_ = double(connectBitsPerSecond) / kBitsPerByte;
  if (rate_ > 0) SizeWindow();
}

// The window as one way has it: as first, or from the rate measured.
void ExtSender::FarSideDone() {
  if (!bothWays_) return;
  bothWays_ = false;
  if (rate_ > 0)
    SizeWindow();
  else
    window_ = kFirstWindow;
}

size_t ExtSender::FrameData() const {
  if (!bothWays_ || rate_ <= 0) return frameData_;
  const double overhead = double(frameOverhead_ + kAckBytes);
  const double seconds = std::max(kSharedFrameSeconds, overhead / (kSharedOverheadShare * rate_));
  const double byTime = rate_ * seconds - double(frameOverhead_);
  return std::min(frameData_, std::max(size_t(std::max(byTime, 0.0)), kSmallestSharedData));
}

// A frame always has room on an empty line, whatever the window's size.
bool ExtSender::WindowHasRoom() const {
  if (flight_.empty()) return true;
  const size_t overhead = bothWays_ ? frameOverhead_ : kExtOverhead;
  return flight_.size() < kMostFrames && BytesInFlight() + FrameData() + overhead <= window_;
}

// Both ways the window lets several frames go at once when one
// acknowledgement tells of several; the pace spreads them at the line's
// rate, so that what waits in the buffers stays about one frame.
bool ExtSender::HasRoom() const {
  if (!bothWays_) return WindowHasRoom();
  const double frame = double(FrameData() + frameOverhead_);
  return WindowHasRoom() && paced_ <= 0 && queued_ <= kQueuedFrames * frame;
}

// What waits in the port's and the modem's buffers drains at the line's
// rate; the pace's count drains a little faster. Until the rate is known
// nothing is counted queued.
void ExtSender::Tick(uint64_t nowMs) {
  if (rate_ <= 0) {
    queued_ = paced_ = 0;
  } else if (nowMs > queuedAtMs_) {
    const double gone = rate_ * double(nowMs - queuedAtMs_) / 1000.0;
    queued_ = std::max(0.0, queued_ - gone);
    paced_ = std::max(0.0, paced_ - kPaceAhead * gone);
  }
  queuedAtMs_ = std::max(queuedAtMs_, nowMs);
}

void ExtSender::Queued(size_t bytes, uint64_t nowMs) {
  Tick(nowMs);
  queued_ += double(bytes);
  paced_ += double(bytes);
}

// An acknowledgement waits in the buffers as a frame does, but does not
// hold the pace: a far side that keeps sending has one written before
// nearly every look at the room (a read that fills its buffer brings a
// frame every time), and our frames would never go.
void ExtSender::WroteAck(size_t bytes, uint64_t nowMs) {
  if (!bothWays_) return;
  Tick(nowMs);
  queued_ += double(bytes);
  acksWritten_ += bytes;
}

bool ExtSender::Write(InFlight& f, uint64_t nowMs) {
  f.order = ++order_;
  f.sentMs = nowMs;
  if (bothWays_) {
    Tick(nowMs);
    f.aheadMs = rate_ > 0 ? queued_ * 1000.0 / rate_ : 0;
    Queued(f.wire.size(), nowMs);
    f.acksBefore = acksWritten_;
    acksWritten_ = 0;
  }
  return write_(f.wire);
}

uint32_t ExtSender::Send(ExtType type, uint8_t flags, std::vector<uint8_t> data, uint64_t nowMs) {
  ExtFrame frame{type, flags, next_++, std::move(data)};
  const size_t plain = frame.data.size();
  if (seal) seal(frame);
  InFlight f{frame.seq, EncodeExtFrame(frame), plain, 0, 0};
  largestData_ = std::max(largestData_, f.data);
  if (plain > 0) frameOverhead_ = f.wire.size() - plain;
  // With nothing in flight the waits run from this frame; both ways the
  // rate is measured on a busy line only: a line that stood idle starts a
  // new period (not one the window emptied for an instant, nor one the pace
  // held a frame for).
  if (flight_.empty()) {
    const double frameMs = rate_ > 0 ? double(FrameData() + frameOverhead_) * 1000.0 / rate_ : 0;
    if (double(nowMs - lastProgressMs_) > double(kIdleLineMs) + frameMs) periodFromMs_ = 0;
    timerMs_ = lastProgressMs_ = nowMs;
  }
  flight_.push_back(std::move(f));
  Write(flight_.back(), nowMs);
  largestWindowFrames_ = std::max(largestWindowFrames_, flight_.size());
  return frame.seq;
}

void ExtSender::TakeSample(uint64_t rttMs, size_t bytes, uint64_t nowMs) {
  double r = double(rttMs);
  if (srtt_ == 0) {
    srtt_ = r;
    rttvar_ = r / 2;
    minRtt_ = r;
  } else {
    rttvar_ = 0.75 * rttvar_ + 0.25 * std::fabs(srtt_ - r);
    srtt_ = 0.875 * srtt_ + 0.125 * r;
    minRtt_ = std::min(minRtt_, r);
  }
  rtoMs_ = std::clamp<uint64_t>(uint64_t(srtt_ + 4 * rttvar_), kLeastTimeoutMs, kMostTimeoutMs);
  if (bothWays_) return;  // measured apart, in MeasureSharedRate
  if (rateFromMs_ == 0) rateFromMs_ = nowMs;
  rateBytes_ += bytes;
  if (nowMs - rateFromMs_ >= kRatePeriodMs) {
    double now = double(rateBytes_) * 1000.0 / double(nowMs - rateFromMs_);
    rate_ = rate_ == 0 ? now : 0.5 * rate_ + 0.5 * now;
    rateFromMs_ = nowMs;
    rateBytes_ = 0;
    SizeWindow();
  }
}

void ExtSender::TakeBase(double ms) { baseRtt_ = baseRtt_ == 0 ? ms : 0.875 * baseRtt_ + 0.125 * ms; }

// Both ways the rate sizes the frames and the window, and the window keeps
// the line full only where the rate is not measured high: the bytes the
// acknowledgements of a period tell of (and our acknowledgements written
// ahead of those frames), over the period or over the time those bytes took
// to be written, whichever is longer (acknowledgements that come bunched
// after a wait would tell of more than the line carried meanwhile). A
// period spans a few windows, so that one acknowledgement of several frames
// moves the measure little.
void ExtSender::MeasureSharedRate(uint64_t nowMs) {
  if (periodFromMs_ == 0) {
    periodFromMs_ = nowMs;
    periodDelivered_ = delivered_;
    periodSentFromMs_ = newestAckedSentMs_;
    return;
  }
  const double periodMs =
      rate_ > 0 ? std::max(double(kRatePeriodMs), kRatePeriodWindows * double(window_) * 1000.0 / rate_)
                : double(kRatePeriodMs);
  if (double(nowMs - periodFromMs_) < periodMs) return;
  const double spanMs = double(std::max(nowMs - periodFromMs_, newestAckedSentMs_ - periodSentFromMs_));
  const double now = double(delivered_ - periodDelivered_) * 1000.0 / spanMs;
  rate_ = rate_ == 0 ? now : 0.5 * rate_ + 0.5 * now;
  periodFromMs_ = 0;
  MeasureSharedRate(nowMs);
  SizeWindow();
}

// Twice what the line holds in one round trip, and a few frames besides so
// that a frame sent again never leaves the line idle; on a slow line no
// more, or the frames wait their turn longer than any time-out.
void ExtSender::SizeWindow() {
  if (bothWays_) return SizeSharedWindow();
  double bdp = rate_ * minRtt_ / 1000.0;
  const size_t frames = 4 * (frameData_ + kExtOverhead);
  window_ = std::clamp(size_t(2 * bdp) + frames, std::min(frames, kMostWindow), kMostWindow);
}

// Both ways by time: what the line carries in two round trips and two
// frames more; the pace, not the window, keeps what waits in the buffers
// to about a frame, and a window of one round trip held the line to what
// the first, short frames' round trips told. The round trip is taken
// without our own queue ahead of the frame, or the window would grow with
// the queue it makes; with the far side's wait before it answers, or the
// window would leave the line idle, carry less than the rate measured, and
// shrink with the next measure.
void ExtSender::SizeSharedWindow() {
  const size_t frame = FrameData() + frameOverhead_;
  const size_t byTime =
      size_t(kSharedWindowRoundTrips * rate_ * baseRtt_ / 1000.0 + kSharedWindowFrames * double(frame));
  window_ = std::clamp(byTime, 2 * frame, std::max(size_t(rate_ * kMostQueueSeconds), 2 * frame));
}

// What a far side may hold ahead of its answer: a window of its largest
// frames as a station that does not pace queues them.
double ExtSender::FarQueueBytes() const {
  const double largest = double(maxData_ + kExtOverhead);
  return std::min(2 * rate_ * minRtt_ / 1000.0 + 4 * largest,
                  std::max(rate_ * kMostQueueSeconds, kLeastSharedFrames * largest));
}

// The wait before the oldest frame goes again: never shorter than the line
// needs to carry what is in flight ahead of its answer.
uint64_t ExtSender::TimeoutMs() const {
  const uint64_t rto = std::min(rtoMs_ << backoff_, kMostTimeoutMs);
  if (rate_ <= 0) return std::max(rto, kFirstTimeoutMs);
  uint64_t drain = uint64_t(double(BytesInFlight()) * 1000.0 / rate_);
  if (bothWays_) drain += uint64_t(FarQueueBytes() * 1000.0 / rate_);
  return std::max(rto, drain + uint64_t(minRtt_));
}

bool ExtSender::OnAck(const ExtAck& ack, uint64_t nowMs) {
  bool progress = false;
  uint64_t latest = 0;  // the last send among the frames this tells of
  auto arrived = [&](InFlight& f) {
    progress = true;
    // A frame sent twice may have arrived as its first copy: it tells
    // nothing of the frames sent between the two.
    if (!f.resent) latest = std::max(latest, f.order);
    if (!f.resent) {
      TakeSample(nowMs - f.sentMs, f.wire.size(), nowMs);
      if (bothWays_) {
        // The frame's own bytes crossed the line within its round trip: a
        // line faster than the rate (a modem that told less than it
        // carries) lets the pace run at what the frame shows.
        if (rate_ > 0)
          rate_ = std::max(rate_, double(f.wire.size()) * 1000.0 / std::max(double(nowMs - f.sentMs), 1.0));
        TakeBase(std::max(double(nowMs - f.sentMs) - f.aheadMs, 1.0));
        delivered_ += f.wire.size() + f.acksBefore;
        newestAckedSentMs_ = std::max(newestAckedSentMs_, f.sentMs);
      }
      if (f.data >= frameData_ && ++cleanRun_ >= (lossSeen_ || bothWays_ ? kCleanRunToGrow : 1)) {
        frameData_ = std::min(frameData_ * 2, maxData_);
        cleanRun_ = 0;
        // The window counts in frames of the size they now have.
        if (rate_ > 0) SizeWindow();
      }
    }
  };
  while (!flight_.empty() && flight_.front().seq < ack.cumulative) {
    if (!flight_.front().arrived) arrived(flight_.front());
    flight_.pop_front();
  }
  base_ = std::max(base_, std::min(ack.cumulative, next_));
  for (auto& f : flight_) {
    uint32_t i = f.seq - ack.cumulative - 1;
    if (f.seq > ack.cumulative && i < 32 && (ack.selective >> i & 1) && !f.arrived) {
      f.arrived = true;
      arrived(f);
    }
  }
  bool lost = false;
  for (auto& f : flight_) {
    if (f.arrived || f.lost || f.order >= latest) continue;
    f.lost = lost = true;
  }
  if (lost) Shrink();
  if (progress) {
    lastProgressMs_ = timerMs_ = nowMs;
    backoff_ = 0;
  }
  if (progress && bothWays_ && rate_ > 0) SizeSharedWindow();  // the round trip as it is now
  if (progress && bothWays_) MeasureSharedRate(nowMs);
  return progress;
}

bool ExtSender::Resend(uint64_t nowMs) {
  for (auto& f : flight_) {
    if (!f.lost) continue;
    f.lost = false;
    f.resent = true;
    resentBytes_ += f.data;
    if (!Write(f, nowMs)) return false;
  }
  // Nothing has come back for a while: every frame not known to have
  // arrived goes again (a frame sent again tells nothing of the frames sent
  // before it when it arrives, so only the time-out finds those lost once
  // more), and the frames shrink. A second time-out in a row with nothing
  // back doubles the wait, no more, and it is the measured one again as
  // soon as something comes back: on a line that damages bytes most
  // time-outs end with some frames through, and a longer wait only leaves
  // the line idle until the receiver gives the file up.
  if (!flight_.empty() && nowMs - timerMs_ > TimeoutMs()) {
    Shrink();
    timerMs_ = nowMs;
    backoff_ = std::min(backoff_ + 1, kMostBackoffs);
    for (auto& f : flight_) {
      if (f.arrived) continue;
      f.lost = false;
      f.resent = true;
      resentBytes_ += f.data;
      if (!Write(f, nowMs)) return false;
    }
  }
  return true;
}

// After a loss the frames halve, to the least size (or the size they have
// when smaller), and grow again only after a clean run.
void ExtSender::Shrink() {
  frameData_ = std::max(FrameData() / 2, std::min(kSmallestData, FrameData()));
  cleanRun_ = 0;
  lossSeen_ = true;
}

}  // namespace brenko
