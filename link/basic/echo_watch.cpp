// Both signs need only a few acknowledgement reads: a line that damages
// answers never turns them into a run of our own bytes, nor into the
// modem's result text.
#include "link/basic/echo_watch.h"

#include <algorithm>
#include <cstring>

#include "link/call/frames.h"

namespace brenko {

namespace {

// Eight bytes in a row of what we wrote: four acknowledgement reads.
constexpr size_t kEchoRun = 8;
constexpr char kNoCarrier[] = "NO CARRIER";
constexpr size_t kHeardKept = 16;
// Every damaged answer is followed by a nudge, so the echo lags behind the
// writes (by whatever the modem said first) and a run may span two units:
// the data frame stays in view for the first few nudges.
constexpr size_t kWrittenKept = 4 * FRAME_SIZE;

template <typename It>
bool Contains(const std::vector<uint8_t>& haystack, It first, It last) {
  return std::search(haystack.begin(), haystack.end(), first, last) != haystack.end();
}

}  // namespace

void EchoWatch::Wrote(const uint8_t* unit, int n) {
  written_.insert(written_.end(), unit, unit + n);
  if (written_.size() > kWrittenKept)
    written_.erase(written_.begin(), written_.end() - kWrittenKept);
}

bool EchoWatch::Heard(const uint8_t* bytes, int n) {
  heard_.insert(heard_.end(), bytes, bytes + n);
  if (heard_.size() > kHeardKept) heard_.erase(heard_.begin(), heard_.end() - kHeardKept);
  if (Contains(heard_, kNoCarrier, kNoCarrier + std::strlen(kNoCarrier))) return true;
  return heard_.size() >= kEchoRun && Contains(written_, heard_.end() - kEchoRun, heard_.end());
}

}  // namespace brenko
