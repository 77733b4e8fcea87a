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
constexpr int kCleanRunToGrow = 8;
constexpr uint64_t kFirstTimeoutMs = 10'000;
constexpr uint64_t kLeastTimeoutMs = 2'000;
constexpr uint64_t kMostTimeoutMs = 30'000;
constexpr uint64_t kRatePeriodMs = 2'000;
// Both ways: the most line time one side's window may queue ahead of its
// answers to the other, and the fewest frames it keeps in flight (one on
// the line, one waiting, one for the far side's answer to come back).
constexpr double kMostQueueSeconds = 20;
constexpr size_t kLeastSharedFrames = 3;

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

// A frame always has room on an empty line, whatever the window's size.
bool ExtSender::HasRoom() const {
  if (flight_.empty()) return true;
  return flight_.size() < kMostFrames && BytesInFlight() + frameData_ + kExtOverhead <= window_;
}

bool ExtSender::Write(InFlight& f, uint64_t nowMs) {
  f.order = ++order_;
  f.sentMs = nowMs;
  return write_(f.wire);
}

uint32_t ExtSender::Send(ExtType type, uint8_t flags, std::vector<uint8_t> data, uint64_t nowMs) {
  ExtFrame frame{type, flags, next_++, std::move(data)};
  const size_t plain = frame.data.size();
  if (seal) seal(frame);
  InFlight f{frame.seq, EncodeExtFrame(frame), plain, 0, 0};
  largestData_ = std::max(largestData_, f.data);
  // With nothing in flight the waits run from this frame.
  if (flight_.empty()) timerMs_ = lastProgressMs_ = nowMs;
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

// Twice what the line holds in one round trip, and a few frames besides so
// that a frame sent again never leaves the line idle; on a slow line no
// more, or the frames wait their turn longer than any time-out.
void ExtSender::SizeWindow() {
  double bdp = rate_ * minRtt_ / 1000.0;
  const size_t frames = 4 * (frameData_ + kExtOverhead);
  window_ = std::clamp(size_t(2 * bdp) + frames, std::min(frames, kMostWindow), kMostWindow);
  if (bothWays_)
    window_ = std::min(window_, std::max(size_t(rate_ * kMostQueueSeconds),
                                         kLeastSharedFrames * (frameData_ + kExtOverhead)));
}

// The wait before the oldest frame goes again: never shorter than the line
// needs to carry what is in flight ahead of its answer.
uint64_t ExtSender::TimeoutMs() const {
  if (rate_ <= 0) return std::max(rtoMs_, kFirstTimeoutMs);
  uint64_t drain = uint64_t(double(BytesInFlight()) * 1000.0 / rate_);
  // The far side's own frames ahead of its answer: a window like ours.
  if (bothWays_) drain += uint64_t(double(window_) * 1000.0 / rate_);
  return std::max(rtoMs_, drain + uint64_t(minRtt_));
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
      if (f.data > 0 && ++cleanRun_ >= kCleanRunToGrow) {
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
  if (lost) {
    frameData_ = std::max(frameData_ / 2, kSmallestData);
    cleanRun_ = 0;
  }
  if (progress) lastProgressMs_ = timerMs_ = nowMs;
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
  // Nothing has come back for a while: the oldest frame goes again, and the
  // wait doubles until something does.
  if (!flight_.empty() && nowMs - timerMs_ > TimeoutMs()) {
    for (auto& f : flight_) {
      if (f.arrived) continue;
      f.resent = true;
      resentBytes_ += f.data;
      timerMs_ = nowMs;
      rtoMs_ = std::min(rtoMs_ * 2, kMostTimeoutMs);
      if (!Write(f, nowMs)) return false;
      break;
    }
  }
  return true;
}

}  // namespace brenko
