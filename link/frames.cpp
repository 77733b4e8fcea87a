// Sealing and checking frames and acknowledgements; the bounded read through
// which every frame and acknowledgement arrives, and the write of a frame.
#include <cstring>
#include <vector>

#include "link/ext_session.h"
#include "link/modem_link.h"

namespace brenko {

namespace {

// `kind` plus every payload byte, unsigned, in 32 bits.
uint32_t FrameSum(const LinkFrame& f) {
  uint32_t sum = f.kind;
  for (uint8_t b : f.payload) sum += b;
  return sum;
}

uint8_t XorRange(const uint8_t* p, int n) {
  uint8_t x = CHECK_BASE;
  for (int i = 0; i < n; ++i) x ^= p[i];
  return x;
}

constexpr int kHalf = 123;  // bytes covered by each half check

}  // namespace

bool ModemLink::SealFrame(LinkFrame& f) {
  uint8_t dataLength = f.length[0];
  f.SetLength(FrameSum(f));
  f.length[3] = dataLength;
  f.headerCheck = CHECK_BASE ^ f.kind ^ f.length[0] ^ f.length[1] ^ f.length[2] ^ f.length[3];
  f.firstHalfCheck = XorRange(f.payload, kHalf);
  f.secondHalfCheck = XorRange(f.payload + kHalf, kHalf);
  f.frameCheck = CHECK_BASE ^ f.headerCheck ^ f.firstHalfCheck ^ f.secondHalfCheck;
  return true;
}

bool ModemLink::CheckFrame(LinkFrame& f) {
  uint8_t h = CHECK_BASE ^ f.kind ^ f.length[0] ^ f.length[1] ^ f.length[2] ^ f.length[3];
  uint8_t a = XorRange(f.payload, kHalf);
  uint8_t b = XorRange(f.payload + kHalf, kHalf);
  uint8_t whole = CHECK_BASE ^ f.headerCheck ^ f.firstHalfCheck ^ f.secondHalfCheck;
  uint32_t storedSum = f.Length() & 0x00FFFFFFu;
  // The data length comes back into `length` whatever the outcome.
  f.SetLength(f.length[3]);
  return f.frameCheck == whole && f.headerCheck == h && f.firstHalfCheck == a &&
         f.secondHalfCheck == b && storedSum == FrameSum(f);
}

bool ModemLink::SealAck(AckFrame& a) {
  a.check = a.code ^ CHECK_BASE;
  return true;
}

bool ModemLink::CheckAck(const AckFrame& a) { return a.check == (a.code ^ CHECK_BASE); }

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

bool ModemLink::ReadExact(uint8_t* dst, int count, int patience) {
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
    const uint64_t started = clock_.TickMs();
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
    // A quiet line after the modem's own "NO CARRIER": nothing more is coming.
    quietAfterNoCarrier = got == 0 && gathered < count && EndsInNoCarrier(dst, gathered) ? quietAfterNoCarrier + 1 : 0;
    if (quietAfterNoCarrier == kQuietReadsAfterNoCarrier) {
      carrierLost = true;
      return false;
    }
    streaming = got > 0 && gathered < count && RanOutOfTime(limits, ask, clock_.TickMs() - started);
    // The pause between attempts ends once bytes are waiting, so a reply
    // that arrives during it is read at once; a silent line still waits.
    if (!port || !port->PauseForInput(10)) clock_.SleepMs(10);
  } while (attempts < limit);
  return false;
}

bool ModemLink::WriteFrame() { return port && port->Write(frame.Bytes(), FRAME_SIZE) == FRAME_SIZE; }

bool ModemLink::SendNoMoreFiles() {
  if (ext) return ext->SendNoMore();
  frame.kind = FRAME_NO_MORE;
  return WriteFrame();
}

}  // namespace brenko
