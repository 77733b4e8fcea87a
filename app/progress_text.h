// The words a shell shows for the file on the line: its name, how much of
// it the receiving side holds and the time left, "отчет.zip 45% (6 мин)".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/call/transfer_progress.h"

namespace brenko {

// The rate of the first seconds of a call says little about the rest: no
// estimate is given before this much of it.
inline constexpr uint64_t kEstimateAfterMs = 5000;

// Whole percent held, rounded down, so that 100 means the whole file; an
// empty file is whole.
int PercentDone(const TransferProgress& progress);
// Seconds left at the rate since the call began on the file (bytes moved
// since `resumedAt` over `elapsedMs`), rounded up. False while there is no
// estimate: too early, nothing moved yet, or the file is whole.
bool SecondsLeft(const TransferProgress& progress, uint64_t& seconds);
// "40 сек", "6 мин", "2 ч 5 мин": minutes and hours rounded up.
std::string TimeLeftText(uint64_t seconds);
// `prefix`, the file name and its figures in at most `limit` characters
// (CP1251, a byte each). Only the name is cut, ending in "...", never the
// figures.
std::string ProgressText(const TransferProgress& progress, const std::string& prefix,
                         size_t limit);

}  // namespace brenko
