#include "link/ext/carrier_watch.h"

#include <algorithm>

namespace brenko {

namespace {

constexpr char kCarrierText[] = "NO CARRIER";
constexpr size_t kCarrierTextSize = sizeof kCarrierText - 1;
// The modem's word counts once nothing of the far station has come for a
// while after it: a few acknowledgements' time for the sender, the slowest
// line's largest frame for the receiver; or once the line is this quiet.
constexpr uint64_t kSenderAfterCarrierMs = 3'000;
constexpr uint64_t kReceiverAfterCarrierMs = 20'000;
constexpr uint64_t kQuietAfterCarrierMs = 500;

}  // namespace

void CarrierWatch::Took(const uint8_t* bytes, size_t n, uint64_t now) {
  lastByteMs_ = now;
  tail_.insert(tail_.end(), bytes, bytes + n);
  auto at = std::search(tail_.begin(), tail_.end(), kCarrierText, kCarrierText + kCarrierTextSize);
  if (at != tail_.end()) {
    textInLastRead_ = true;
    carrierTextMs_ = now;
  }
  if (tail_.size() >= kCarrierTextSize) tail_.erase(tail_.begin(), tail_.end() - long(kCarrierTextSize - 1));
}

void CarrierWatch::Check(uint64_t now, bool receiving) {
  if (!carrierTextMs_) return;
  const uint64_t limit = receiving ? kReceiverAfterCarrierMs : kSenderAfterCarrierMs;
  if (now - carrierTextMs_ > limit || now - lastByteMs_ > kQuietAfterCarrierMs) gone_ = true;
}

}  // namespace brenko
