// A line that corrupts bytes at random: the extended transfer still gets a
// small file through in one call and in bounded time. A frame of n bytes
// survives with (1 - p)^n, so a frame larger than the line lets through, a
// lost frame sent again only after time-outs that double, or a resend of
// one frame per time-out leave the file stuck until the receiver gives up.
#include <gtest/gtest.h>

#include <cmath>

#include "link/ext/ext_frames.h"
#include "sim_call.h"

namespace {

using namespace sim;

// Each byte of the extended frames is corrupted with `perByte`; the
// identification's frames go clean (its own faults are tried elsewhere).
// The first corrupted byte spoils the frame, so only that one is drawn.
FaultPolicy CorruptExtendedBytes(double perByte) {
  return [perByte](const LineUnit& u, std::mt19937_64& rng) {
    if (u.bytes.size() < 2 || u.bytes[0] != kExtSync0 || u.bytes[1] != kExtSync1) return LineFault{};
    const double draw = std::uniform_real_distribution<double>(0, 1)(rng);
    const double first = std::floor(std::log1p(-draw) / std::log1p(-perByte));
    if (first >= double(u.bytes.size())) return LineFault{};
    return Damage(int(first), 0x5A);
  };
}

TEST(ExtNoisyLine, ASmallFileGetsThroughAThousandthOfTheBytesCorrupted) {
  constexpr uint64_t kSeeds = 24;
  // On a clean line this call takes 7 s of virtual time, the
  // identification and the hang-up's 5 s included; the receiver gives a
  // file up after 60 s with no frame.
  constexpr uint64_t kMostCallMs = 50'000, kSlowCallMs = 25'000;
  int slow = 0;
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    Dirs dirs("noisy");
    const Bytes content = Pattern(3000, uint32_t(seed));
    WriteAll(dirs.outbox / "f.bin", content);
    Call call;
    call.seed = seed;
    call.callerExtended = call.answererExtended = true;
    call.line.bitsPerSecond = 33600;
    call.line.latencyMs = 0;
    call.connectRate = 33600;
    call.faults = CorruptExtendedBytes(1e-3);
    CallResult r = RunCall(dirs, call);
    const std::string what = "seed " + std::to_string(seed);
    ASSERT_TRUE(r.loggedIn) << what;
    EXPECT_EQ(r.delivered, std::vector<std::string>{"f.bin"}) << what;
    EXPECT_EQ(ReadAll(dirs.inbox / "f.bin"), content) << what;
    EXPECT_LE(r.callerEndedMs, kMostCallMs) << what;
    slow += r.callerEndedMs > kSlowCallMs;
  }
  // A few unlucky frames make a slow call, not the line's noise as such.
  EXPECT_LE(slow, int(kSeeds / 8));
}

}  // namespace
