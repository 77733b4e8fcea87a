// The answering program killed in the middle of a file: what it leaves must
// be the first bytes of that file, so that the next call resumes it right.
#include <gtest/gtest.h>

#include "sim_call.h"

namespace {

using namespace sim;

TEST(ReceiverKilled, AfterABlockTakenForARepeatTheNextCallStillDeliversTheFile) {
  // 00 00 X Y: the second block of zeros arrives damaged, so its resend looks
  // like a repeat of the first one; whether it was one only the end of the
  // file tells. A kill before that end must not leave 00 X on disk.
  Bytes content(2 * PAYLOAD_SIZE, 0);
  Bytes x = Pattern(PAYLOAD_SIZE, 3), y = Pattern(100, 4);
  content.insert(content.end(), x.begin(), x.end());
  content.insert(content.end(), y.begin(), y.end());
  const std::map<std::string, Bytes> files{{"f.bin", content}};

  // Every instant from the resume reply to the last acknowledgement, the
  // one that left 00 X behind (just before ACK_NEXT for X) among them.
  bool killedAfterX = false;
  for (int unit = 3;; ++unit) {
    Dirs dirs("killed");
    WriteAll(dirs.outbox / "f.bin", content);
    Call call;
    call.faults = Nth(0, IsFrame(FRAME_DATA), 1, Damage(1));  // the kind byte
    int acksNext = 0;
    call.killAnswererAt = [unit, &acksNext](const LineUnit& u) {
      acksNext += u.bytes.size() == 2 && u.bytes[0] == ACK_NEXT;
      return u.index == unit;
    };
    CallResult first = RunCall(dirs, call);
    if (!first.answererKilled) break;  // past the end of the file
    killedAfterX |= acksNext == 3;
    SCOPED_TRACE("killed at the answerer's unit " + std::to_string(unit));
    EXPECT_TRUE(first.delivered.empty());
    EXPECT_EQ(PartialsThatAreNoPrefix(dirs, files), "");

    CallResult again = RunCall(dirs, {});
    EXPECT_EQ(again.delivered, std::vector<std::string>{"f.bin"});
    EXPECT_TRUE(ReadAll(dirs.inbox / "f.bin") == content);
    EXPECT_EQ(dirs.InboxFiles(), std::vector<std::string>{"f.bin"});
  }
  EXPECT_TRUE(killedAfterX);
}

TEST(ReceiverKilled, PowerLossBeyondTheSafeLengthIsCutAndTheFileResumesFromThere) {
  const Bytes content = Pattern(PAYLOAD_SIZE * 30, 7);
  Dirs dirs("powerloss");
  WriteAll(dirs.outbox / "f.bin", content);
  Call call;
  call.killAnswererAt = [](const LineUnit& u) { return u.index == 28; };  // 24 blocks stored
  ASSERT_TRUE(RunCall(dirs, call).answererKilled);

  // What lies beyond the safe length never reached the disk: the file
  // system may show it as anything, here zeros.
  const fs::path partial = dirs.inbox / kPartialDirName / PartialFileName("f.bin", int32_t(content.size()));
  Bytes held = ReadAll(partial);
  const int64_t safe = SafeLength(partial.string());
  ASSERT_GT(safe, 0);
  ASSERT_LT(size_t(safe), held.size());
  std::fill(held.begin() + safe, held.end(), 0);
  WriteAll(partial, held);

  CallResult again = RunCall(dirs, {});
  EXPECT_EQ(again.delivered, std::vector<std::string>{"f.bin"});
  EXPECT_TRUE(ReadAll(dirs.inbox / "f.bin") == content);
  std::vector<uint32_t> resumedAt;
  for (const auto& u : again.fromAnswerer)
    if (u.bytes.size() == FRAME_SIZE && u.bytes[1] == FRAME_RESUME)
      resumedAt.push_back(u.bytes[4] | u.bytes[5] << 8 | u.bytes[6] << 16 | uint32_t(u.bytes[7]) << 24);
  EXPECT_EQ(resumedAt, std::vector<uint32_t>{uint32_t(safe)});
}

}  // namespace
