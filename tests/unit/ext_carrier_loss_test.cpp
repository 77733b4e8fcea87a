// The extended sender when the far modem drops the line: ours says
// "NO CARRIER", is back in command mode, echoes the frames we still write
// and answers them with ERROR. The file ends at once, told as the
// carrier's loss, not after the sender's long patience.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

#include "frames_scripted_port.h"
#include "link/ext/ext_ack.h"
#include "link/ext/ext_frames.h"
#include "link/ext/ext_session.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;

// A modem whose reads take the time they were allowed when nothing is there,
// and whose carrier goes after `writesBeforeLoss` writes. Each thing it says
// comes in a read of its own, as the modem's answers come after our writes.
class DroppingModem : public SerialPort {
 public:
  DroppingModem(SteppedClock& clock, int writesBeforeLoss, bool echo, std::string afterEachWrite)
      : clock_(clock), left_(writesBeforeLoss), echo_(echo), afterEachWrite_(std::move(afterEachWrite)) {}
  void Configure(const SerialParams&) override {}
  CommTimeouts GetTimeouts() override { return timeouts_; }
  void SetTimeouts(const CommTimeouts& t) override { timeouts_ = t; }
  int Read(uint8_t* buf, int n) override {
    if (said_.empty()) {
      clock_.Advance(std::max<uint32_t>(timeouts_.readTotalConstant, 1));
      return 0;
    }
    Bytes& next = said_.front();
    int k = std::min<int>(n, int(next.size()));
    std::copy_n(next.begin(), k, buf);
    next.erase(next.begin(), next.begin() + k);
    if (next.empty()) said_.pop_front();
    return k;
  }
  int Write(const uint8_t* data, int n) override {
    if (lost_) {
      if (echo_) Say(Bytes(data, data + n));
      Say(afterEachWrite_);
      ++writtenAfterLoss;
    } else if (--left_ == 0) {
      lost_ = true;
      lostAtMs = clock_.TickMs();
      Say("\r\nNO CARRIER\r\n");
    }
    return n;
  }
  bool Flush() override { return true; }
  void DiscardInput() override { said_.clear(); }
  // What arrives from the line before the loss.
  void Say(const Bytes& bytes) {
    if (!bytes.empty()) said_.push_back(bytes);
  }
  void Say(const std::string& text) { Say(Bytes(text.begin(), text.end())); }

  int writtenAfterLoss = 0;
  uint64_t lostAtMs = 0;

 private:
  SteppedClock& clock_;
  int left_;
  bool echo_;
  std::string afterEachWrite_;
  bool lost_ = false;
  CommTimeouts timeouts_{};
  std::deque<Bytes> said_;
};

// The receiver's answer to the File frame: it holds nothing, send it all.
Bytes HoldsNothing(uint8_t flags) {
  ExtAck ack;
  ack.cumulative = 2;
  ack.file = 1;
  ack.state = ExtFileState::Holds;
  return EncodeExtFrame(ExtFrame{ExtType::Ack, flags, 0, EncodeAck(ack)});
}

TEST(ExtCarrierLoss, TheModemsWordEndsTheFileAtOnceWhateverItAnswersAfter) {
  struct Case {
    const char* what;
    bool answered;  // the receiver said "send it" before the loss
    int writesBeforeLoss;
    bool echo;
    std::string afterEachWrite;
  } cases[] = {
      {"waiting for the answer to the file, then silence", false, 1, false, ""},
      {"waiting for the answer to the file, then the echo and ERROR", false, 1, true, "\r\nERROR\r\n"},
      {"in the middle of the data, then silence", true, 4, false, ""},
      {"in the middle of the data, then ERROR for each write", true, 4, false, "\r\nERROR\r\n"},
      {"in the middle of the data, then the echo and ERROR", true, 4, true, "\r\nERROR\r\n"},
      {"in the middle of the data, then the echo alone", true, 4, true, ""},
  };
  TempDir dir;
  const fs::path path = dir / "outbox";
  WriteWholeFile(path, std::string(200'000, 'x'));
  // In a call both ways the far side's frames may be its own large data
  // frames, one every frame time of a slow line: the modem's word counts
  // after longer when our echo keeps the line busy.
  for (bool bothWays : {false, true})
    for (const auto& c : cases) {
      ScriptedLink link;
      link.clockImpl.AdvanceTo(1'000'000);  // a monotonic tick long after its start
      auto port = std::make_unique<DroppingModem>(link.clockImpl, c.writesBeforeLoss, c.echo, c.afterEachWrite);
      DroppingModem* modem = port.get();
      if (c.answered) modem->Say(HoldsNothing(bothWays ? kExtFromAnswerer : 0));
      link.AttachPort(std::move(port));
      const uint16_t features = uint16_t(kFeatureExtended | (bothWays ? kFeatureBothWays : 0));
      ExtSession session(link.context(), Negotiation{{}, {}, features, uint32_t(kExtMaxData)}, false);

      EXPECT_EQ(session.SendFile(path.c_str(), "f").outcome, Sent::BrokeOff) << c.what << (bothWays ? ", both ways" : "");
      EXPECT_EQ(std::count(link.log.begin(), link.log.end(), "Нет несущей, передача прервана"), 1) << c.what;
      EXPECT_LT(link.clockImpl.TickMs() - modem->lostAtMs, bothWays && c.echo ? 25'000u : 5'000u)
          << c.what << (bothWays ? ", both ways" : "");
    }
}

}  // namespace
