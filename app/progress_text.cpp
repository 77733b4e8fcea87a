#include "app/progress_text.h"

#include <cmath>

namespace brenko {

namespace {

constexpr char kEllipsis[] = "...";
constexpr size_t kEllipsisLength = sizeof kEllipsis - 1;

// Built by appending: GCC 12 warns wrongly about "literal" + string.
std::string Figures(const TransferProgress& progress) {
  std::string figures(" ");
  figures.append(std::to_string(PercentDone(progress))).append("%");
  uint64_t seconds = 0;
  if (SecondsLeft(progress, seconds)) figures.append(" (").append(TimeLeftText(seconds)).append(")");
  return figures;
}

// The name in at most `room` characters: whole, or cut with the ellipsis
// after it (nothing at all when not even the ellipsis fits).
std::string NameIn(const std::string& name, size_t room) {
  if (name.size() <= room) return name;
  if (room < kEllipsisLength) return std::string();
  return name.substr(0, room - kEllipsisLength) + kEllipsis;
}

}  // namespace

int PercentDone(const TransferProgress& progress) {
  if (progress.size <= 0 || progress.done >= progress.size) return 100;
  if (progress.done <= 0) return 0;
  return int(progress.done * 100 / progress.size);
}

bool SecondsLeft(const TransferProgress& progress, uint64_t& seconds) {
  int64_t moved = progress.done - progress.resumedAt;
  int64_t left = progress.size - progress.done;
  if (progress.elapsedMs < kEstimateAfterMs || moved <= 0 || left <= 0) return false;
  double ms = double(left) * double(progress.elapsedMs) / double(moved);
  seconds = uint64_t(std::ceil(ms / 1000));
  return true;
}

std::string TimeLeftText(uint64_t seconds) {
  if (seconds < 60) return std::to_string(seconds).append(" сек");
  uint64_t minutes = (seconds + 59) / 60;
  if (minutes < 60) return std::to_string(minutes).append(" мин");
  std::string text = std::to_string(minutes / 60).append(" ч");
  if (minutes % 60) text.append(" ").append(std::to_string(minutes % 60)).append(" мин");
  return text;
}

std::string ProgressText(const TransferProgress& progress, const std::string& prefix,
                         size_t limit) {
  std::string figures = Figures(progress);
  std::string head = prefix;
  if (head.size() + figures.size() > limit)
    head.resize(limit > figures.size() ? limit - figures.size() : 0);
  size_t room = limit > head.size() + figures.size() ? limit - head.size() - figures.size() : 0;
  std::string text = head + NameIn(progress.name, room) + figures;
  if (text.size() > limit) text.resize(limit);  // figures longer than the whole limit
  return text;
}

}  // namespace brenko
