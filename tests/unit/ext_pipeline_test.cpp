// Pipelined files between two stations of this program: the acknowledgement
// that tells the latest files' outcomes, and the sender that names its next
// file ahead only where both sides agreed on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>

#include "frames_scripted_port.h"
#include "link/ext/ext_ack.h"
#include "link/ext/ext_frames.h"
#include "link/ext/ext_session.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;

using Outcomes = std::vector<std::pair<uint32_t, ExtFileState>>;

ExtAck AckOf(ExtFileState state, Outcomes decided) {
  ExtAck a;
  a.cumulative = 40;
  a.selective = 0x5;
  a.file = 31;
  a.state = state;
  a.held = state == ExtFileState::Holds ? 1234 : 0;
  a.heldHash.fill(state == ExtFileState::Holds ? 0xAB : 0);
  a.decided = std::move(decided);
  return a;
}

TEST(PipelinedAck, TellsTheOutcomesAndOnlyTheStatesThatAreNoOutcome) {
  Outcomes many;
  for (uint32_t i = 0; i < 20; ++i) many.emplace_back(3 * i + 1, i % 3 ? ExtFileState::Stored : ExtFileState::Refused);
  struct Case {
    const char* what;
    ExtAck ack;
    size_t size;
    ExtFileState stateRead;
    size_t outcomesRead;
  } cases[] = {
      {"nothing to tell", AckOf(ExtFileState::None, {}), 9, ExtFileState::None, 0},
      {"holds, no outcome yet", AckOf(ExtFileState::Holds, {}), 57, ExtFileState::Holds, 0},
      {"stored: among the outcomes", AckOf(ExtFileState::Stored, {{31, ExtFileState::Stored}}), 14,
       ExtFileState::None, 1},
      {"the end after outcomes", AckOf(ExtFileState::End, {{4, ExtFileState::Failed}, {9, ExtFileState::Stored}}),
       67, ExtFileState::End, 2},
      {"the latest 16 of 20", AckOf(ExtFileState::Holds, many), 9 + 80 + 48, ExtFileState::Holds, 16},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = EncodeAck(c.ack, true);
    EXPECT_EQ(bytes.size(), c.size) << c.what;
    ExtAck read;
    ASSERT_TRUE(DecodeAck(bytes, read, true)) << c.what;
    EXPECT_EQ(read.cumulative, 40u) << c.what;
    EXPECT_EQ(read.selective, 0x5u) << c.what;
    EXPECT_EQ(read.state, c.stateRead) << c.what;
    const Outcomes latest(c.ack.decided.end() - long(c.outcomesRead), c.ack.decided.end());
    EXPECT_EQ(read.decided, latest) << c.what;
    if (c.stateRead == ExtFileState::Holds) {
      EXPECT_EQ(read.file, 31u) << c.what;
      EXPECT_EQ(read.held, 1234) << c.what;
      EXPECT_EQ(read.heldHash, c.ack.heldHash) << c.what;
    }
    // Neither form passes for the other.
    EXPECT_FALSE(DecodeAck(bytes, read, false)) << c.what;
  }
}

TEST(PipelinedAck, RejectsWhatNoReceiverWrites) {
  const std::vector<uint8_t> good = EncodeAck(AckOf(ExtFileState::Holds, {{7, ExtFileState::Stored}}), true);
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  std::vector<uint8_t> cut = good, longer = good;
  cut.pop_back();
  longer.push_back(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a byte short", cut},
      {"a byte over", longer},
      {"more outcomes than there are", changed(8, 2)},
      {"more outcomes than any sender waits for", changed(8, 17)},
      {"an outcome that is no outcome (holds)", changed(13, 1)},
      {"an outcome of state 0", changed(13, 0)},
      {"the file state an outcome", changed(14 + 4, 2)},
      {"the file state unknown", changed(14 + 4, 6)},
      {"the short form", std::vector<uint8_t>(8)},
  };
  for (const auto& c : cases) {
    ExtAck read;
    EXPECT_FALSE(DecodeAck(c.bytes, read, true)) << c.what;
  }
  // Today's form is as it was: 8 bytes, or 56 with the file state.
  EXPECT_EQ(EncodeAck(AckOf(ExtFileState::None, {{7, ExtFileState::Stored}})).size(), 8u);
  EXPECT_EQ(EncodeAck(AckOf(ExtFileState::Stored, {{7, ExtFileState::Stored}})).size(), 56u);
}

// A far side that answers the first File frame with "holds nothing" and
// then stays silent; every frame we write is kept.
class SilentAfterHolds : public SerialPort {
 public:
  SilentAfterHolds(SteppedClock& clock, bool pipelined) : clock_(clock) {
    ExtAck ack;
    ack.cumulative = 2;
    ack.file = 1;
    ack.state = ExtFileState::Holds;
    holds_ = EncodeExtFrame(ExtFrame{ExtType::Ack, 0, 1, EncodeAck(ack, pipelined)});
  }
  void Configure(const SerialParams&) override {}
  CommTimeouts GetTimeouts() override { return timeouts_; }
  void SetTimeouts(const CommTimeouts& t) override { timeouts_ = t; }
  int Read(uint8_t* buf, int n) override {
    if (!told_ && !written.empty()) {
      told_ = true;
      std::copy_n(holds_.begin(), std::min<size_t>(size_t(n), holds_.size()), buf);
      return int(holds_.size());
    }
    clock_.Advance(std::max<uint32_t>(timeouts_.readTotalConstant, 1));
    return 0;
  }
  int Write(const uint8_t* data, int n) override {
    written.insert(written.end(), data, data + n);
    return n;
  }
  bool Flush() override { return true; }
  void DiscardInput() override {}
  // The files announced among what we wrote (a File frame sent again after
  // a time-out is the same announcement).
  int Announcements() const {
    ExtScanner scanner;
    scanner.Feed(written.data(), written.size());
    std::set<uint32_t> seqs;
    for (ExtFrame f; scanner.Next(f);)
      if (f.type == ExtType::File) seqs.insert(f.seq);
    return int(seqs.size());
  }

  std::vector<uint8_t> written;

 private:
  SteppedClock& clock_;
  CommTimeouts timeouts_{};
  std::vector<uint8_t> holds_;
  bool told_ = false;
};

// Without the feature the next file waits for the last one's "stored", as
// it always has, however the scheduler offers it; with it, it goes at once.
TEST(PipelinedSender, NamesTheNextFileAheadOnlyWhereBothSidesAgreed) {
  TempDir dir;
  WriteWholeFile(dir / "a", std::string(3000, 'a'));
  WriteWholeFile(dir / "b", std::string(500, 'b'));
  for (bool agreed : {false, true}) {
    ScriptedLink link;
    auto port = std::make_unique<SilentAfterHolds>(link.clockImpl, agreed);
    SilentAfterHolds* far = port.get();
    link.AttachPort(std::move(port));
    const uint16_t features = uint16_t(kFeatureExtended | (agreed ? kFeaturePipelined : 0));
    ExtSession session(link.context(), Negotiation{{}, {}, features, uint32_t(kExtMaxData)}, false);
    int asked = 0;
    session.LookAhead([&](std::string& path, std::string& name) {
      if (asked++) return false;
      path = dir / "b";
      name = "b";
      return true;
    });
    // Nothing is ever stored: the sending gives up.
    EXPECT_EQ(session.SendFile((dir / "a").c_str(), "a").outcome, Sent::BrokeOff) << agreed;
    EXPECT_EQ(asked, agreed ? 2 : 0);
    EXPECT_EQ(far->Announcements(), agreed ? 2 : 1);
  }
}

}  // namespace
