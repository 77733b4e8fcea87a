// The bounded read through which every frame and acknowledgement arrives.
#include "link/basic/read_exact.h"

#include <cstring>
#include <vector>

namespace brenko {

namespace {

// True when a read that asked for `asked` bytes ended because its total time
// ran out, not because the line fell quiet: the unit was still arriving.
bool RanOutOfTime(const CommTimeouts& t, int asked, uint64_t tookMs) {
  const uint64_t total = uint64_t(asked) * t.readTotalMultiplier + t.readTotalConstant;
  return total != 0 && tookMs >= total;
}

}  // namespace

namespace {

// The local modem's word that the carrier is gone, as the last bytes of a
// unit that stopped short: a modem back in command mode says it once and
// then stays silent (bar the echo of what we write). A unit whose data
// happen to hold the words goes on after at most a short gap, so the words
// count only once the line stays quiet for this many reads.
constexpr int kQuietReadsAfterNoCarrier = 3;

bool EndsInNoCarrier(const uint8_t* bytes, long long n) {
  static const char kText[] = "NO CARRIER\r";
  const long long length = sizeof kText - 1;
  for (long long end = n; end >= n - 1 && end >= length; --end)  // with or without its LF
    if (std::memcmp(bytes + end - length, kText, size_t(length)) == 0) return true;
  return false;
}

}  // namespace

bool ReadExactly(SerialPort* port, Clock& clock, uint8_t* dst, int count, int patience, bool& carrierLost) {
  carrierLost = false;
  std::vector<uint8_t> scratch(size_t(count > 0 ? count : 0));
  long long gathered = 0;
  long long attempts = 0;
  const long long limit = 10LL * patience;
  // A unit that takes longer to arrive than one read allows (a frame at a
  // slow line rate) is read on for its missing bytes only: asking for the
  // whole count again would wait out the interval time-out after its last
  // byte. After a quiet line the whole count is asked for, so that a unit
  // arriving whole then replaces the pieces.
  bool streaming = false;
  int quietAfterNoCarrier = 0;
  const CommTimeouts limits = port ? port->GetTimeouts() : CommTimeouts{};
  do {
    const int ask = streaming ? int(count - gathered) : count;
    const uint64_t started = clock.TickMs();
    int got = port ? port->Read(scratch.data(), ask) : 0;
    if (got < 0) got = 0;
    if (got == count) {
      // One whole delivery wins; earlier pieces are dropped.
      std::memcpy(dst, scratch.data(), size_t(count));
      return true;
    }
    // Bytes that would run past the destination are counted, not stored.
    long long room = count - gathered;
    if (room > 0) std::memcpy(dst + gathered, scratch.data(), size_t(got < room ? got : room));
    gathered += got;
    ++attempts;
    if (gathered == count) return true;  // the pieces are complete: no pause
    if (port && port->LineDropped()) {
      carrierLost = true;
      return false;
    }
    // A quiet line after the modem's own "NO CARRIER": nothing more is coming.
    quietAfterNoCarrier = got == 0 && gathered < count && EndsInNoCarrier(dst, gathered) ? quietAfterNoCarrier + 1 : 0;
    if (quietAfterNoCarrier == kQuietReadsAfterNoCarrier) {
      carrierLost = true;
      return false;
    }
    streaming = got > 0 && gathered < count && RanOutOfTime(limits, ask, clock.TickMs() - started);
    // The pause between attempts ends once bytes are waiting, so a reply
    // that arrives during it is read at once; a silent line still waits.
    if (!port || !port->PauseForInput(10)) clock.SleepMs(10);
  } while (attempts < limit);
  return false;
}

}  // namespace brenko
