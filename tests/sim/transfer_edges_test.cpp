// File transfer between two stations over a simulated line: block sizes,
// resumption, and how each side fails and recovers.
#include <gtest/gtest.h>

#include "link/store/partial_file.h"
#include "sim_call.h"

using namespace brenko;

namespace {

using namespace sim;

// Data lengths of the caller's data frames, and the answerer's codes.
std::vector<int> DataLengths(const CallResult& r) {
  // Takes the block length from byte 7 of each 256-byte unit whose byte 1 is FRAME_DATA, in the
  // order recorded, so a block sent twice appears twice.
  std::vector<int> lengths;
  for (const auto& u : r.fromCaller)
    if (u.bytes.size() == 256 && u.bytes[1] == FRAME_DATA) lengths.push_back(u.bytes[7]);
  return lengths;
}
// Acknowledgements are told from frames by size alone: two bytes, with the code in the first.
std::vector<int> AckCodes(const CallResult& r) {
  std::vector<int> codes;
  for (const auto& u : r.fromAnswerer)
    if (u.bytes.size() == 2) codes.push_back(u.bytes[0]);
  return codes;
}

TEST(TransferEdges, BlockSizesAndAcknowledgements) {
  struct Case {
    size_t size;
    // A block holds up to 246 bytes. ACK_NEXT answers each block but the last, and FRAME_OK
    // answers the last: 247 bytes go as 246 + 1 and get ACK_NEXT, FRAME_OK. An empty file still
    // takes one frame of length 0, while 492 = 2 * 246 ends on its second full frame with no empty
    // one after it.
    std::vector<int> lengths, codes;
  } cases[] = {
      {0, {0}, {FRAME_OK}},
      {1, {1}, {FRAME_OK}},
      {246, {246}, {FRAME_OK}},
      {247, {246, 1}, {ACK_NEXT, FRAME_OK}},
      {492, {246, 246}, {ACK_NEXT, FRAME_OK}},
  };
  for (const auto& c : cases) {
    Dirs dirs("sizes");
    Bytes content = Pattern(c.size, uint32_t(c.size));
    WriteAll(dirs.outbox / "f.bin", content);
    CallResult r = RunCall(dirs, {});
    EXPECT_TRUE(r.loggedIn && r.verified && r.received) << c.size;
    EXPECT_EQ(r.delivered, std::vector<std::string>{"f.bin"}) << c.size;
    EXPECT_EQ(DataLengths(r), c.lengths) << c.size;
    EXPECT_EQ(AckCodes(r), c.codes) << c.size;
    EXPECT_EQ(ReadAll(dirs.inbox / "f.bin"), content) << c.size;
    EXPECT_EQ(dirs.InboxFiles(), std::vector<std::string>{"f.bin"});
    EXPECT_EQ(r.callerLost, 0) << c.size;
    EXPECT_EQ(r.answererLost, 0) << c.size;
    EXPECT_EQ(CountLines(r.answererLog, "Прием файла"), 1);
    EXPECT_EQ(CountLines(r.answererLog, "f.bin"), 1);
    EXPECT_EQ(CountLines(r.answererLog, "Файл успешно принят"), 1);
  }
}

TEST(TransferEdges, SeveralFilesInOneCallEndWithNoMoreFiles) {
  Dirs dirs("several");
  WriteAll(dirs.outbox / "a.txt", Pattern(700, 1));
  WriteAll(dirs.outbox / "b.txt", Pattern(0, 2));
  WriteAll(dirs.outbox / "c.txt", Pattern(5000, 3));
  CallResult r = RunCall(dirs, {});
  EXPECT_EQ(r.delivered.size(), 3u);
  EXPECT_TRUE(r.received);
  EXPECT_EQ(r.answererHangUps, 1);
  EXPECT_EQ(ReadAll(dirs.inbox / "a.txt"), Pattern(700, 1));
  EXPECT_EQ(ReadAll(dirs.inbox / "b.txt"), Pattern(0, 2));
  EXPECT_EQ(ReadAll(dirs.inbox / "c.txt"), Pattern(5000, 3));
  EXPECT_TRUE(fs::is_empty(dirs.outbox));
}

TEST(TransferEdges, ResumesAtTheLengthTheReceiverHolds) {
  Dirs dirs("resume");
  Bytes content = Pattern(1000, 7);
  WriteAll(dirs.outbox / "f.bin", content);
  // Lays out what a broken earlier call would leave: the first 300 bytes under a name made from
  // the file's name and full size, with 300 recorded as the safe length. The prefix must be real
  // content, since the final comparison covers the joined whole.
  fs::create_directories(dirs.inbox / kPartialDirName);
  fs::path partial = dirs.inbox / kPartialDirName / PartialFileName("f.bin", 1000);
  WriteAll(partial, Bytes(content.begin(), content.begin() + 300));
  ASSERT_TRUE(RecordSafeLength(partial.string(), 300));
  CallResult r = RunCall(dirs, {});
  ASSERT_EQ(r.delivered.size(), 1u);
  int resumes = 0;
  for (const auto& u : r.fromAnswerer)
    if (u.bytes.size() == 256 && u.bytes[1] == FRAME_RESUME) {
      ++resumes;
      // The held length is sent low byte first: 300 is 44 in byte 4 and 1 in byte 5, and 44 \| 1
      // << 8 gives 300 because the shift binds tighter.
      EXPECT_EQ(u.bytes[4] | u.bytes[5] << 8, 300);
    }
  EXPECT_EQ(resumes, 1);
  // Only the missing 700 bytes travel: 246 + 246 + 208.
  EXPECT_EQ(DataLengths(r), (std::vector<int>{246, 246, 208}));
  EXPECT_EQ(AckCodes(r), (std::vector<int>{ACK_NEXT, ACK_NEXT, FRAME_OK}));
  EXPECT_EQ(ReadAll(dirs.inbox / "f.bin"), content);
  EXPECT_TRUE(fs::is_empty(dirs.inbox / kPartialDirName));
}

TEST(TransferEdges, PartialOfAnotherSizeIsStartedAgain) {
  Dirs dirs("resize");
  Bytes content = Pattern(500, 8);
  WriteAll(dirs.outbox / "f.bin", content);
  fs::create_directories(dirs.inbox / kPartialDirName);
  // The partial is named for a size of 1000 while the file now has 500 bytes, and its bytes come
  // from another pattern, so any of them kept would show in the final comparison.
  WriteAll(dirs.inbox / kPartialDirName / PartialFileName("f.bin", 1000), Pattern(300, 9));
  CallResult r = RunCall(dirs, {});
  ASSERT_EQ(r.delivered.size(), 1u);
  // 246 + 246 + 8 is the whole 500; a resume at 300 would have sent a single block of 200.
  EXPECT_EQ(DataLengths(r), (std::vector<int>{246, 246, 8}));
  EXPECT_EQ(ReadAll(dirs.inbox / "f.bin"), content);
  EXPECT_TRUE(fs::is_empty(dirs.inbox / kPartialDirName));
}

TEST(TransferEdges, FourRepeatsForOneBlockEndTheSendWith984) {
  Dirs dirs("repeats");
  WriteAll(dirs.outbox / "f.bin", Pattern(600));
  Call call;
  // Hits data frames and nothing else, so the header and resume exchange succeeds and the first
  // block is the one that never gets through.
  call.faults = [](const LineUnit& u, std::mt19937_64&) {
    return IsFrame(FRAME_DATA)(u) ? Damage(100) : LineFault{};
  };
  CallResult r = RunCall(dirs, call);
  EXPECT_EQ(r.failed, std::vector<std::string>{"f.bin"});
  // The first block is 246 bytes and counts as lost each of the four times it is sent: 4 * 246 =
  // 984.
  EXPECT_EQ(r.callerLost, 984);
  // Four damaged frames, then four silent reads: eight misses in a row end the receiver.
  EXPECT_EQ(CountAcks(r.fromAnswerer, ACK_REPEAT), 8);
  EXPECT_EQ(CountLines(r.answererLog, "Разрыв связи..."), 1);
  EXPECT_EQ(ReadAll(dirs.outbox / "f.bin"), Pattern(600));
  EXPECT_TRUE(dirs.InboxFiles().empty());
}

TEST(TransferEdges, SilentLineEndsBothSidesAndALaterCallResumes) {
  Dirs dirs("silent");
  Bytes content = Pattern(2000, 3);
  WriteAll(dirs.outbox / "f.bin", content);
  Call call;
  // Everything after the second data frame is lost, both ways.
  auto dataSeen = std::make_shared<int>(0);
  // The count sits behind a shared pointer so that copies of this policy, which std::function may
  // make, go on with one count. The test comes before the increment, so the second data frame
  // itself still passes and the loss starts with the next unit in either direction, which takes
  // that frame's acknowledgement too.
  call.faults = [dataSeen](const LineUnit& u, std::mt19937_64&) {
    if (*dataSeen >= 2) return Drop();
    if (IsFrame(FRAME_DATA)(u)) ++*dataSeen;
    return LineFault{};
  };
  CallResult r = RunCall(dirs, call);
  EXPECT_EQ(r.failed, std::vector<std::string>{"f.bin"});
  EXPECT_FALSE(r.received);
  EXPECT_EQ(CountFrames(r.fromCaller, ACK_REPEAT), 8);  // repeat nudges
  EXPECT_EQ(CountAcks(r.fromAnswerer, ACK_REPEAT), 8);
  EXPECT_GE(r.callerLost, 1968);
  EXPECT_GE(r.answererLost, 1968);
  EXPECT_TRUE(std::find(r.answererLog.begin(), r.answererLog.end(), "Разрыв связи...") !=
              r.answererLog.end());
  EXPECT_EQ(r.answererHangUps, 1);
  EXPECT_TRUE(dirs.InboxFiles().empty());  // the part received is not a file of the inbox
  EXPECT_EQ(ReadAll(dirs.outbox / "f.bin"), content);

  CallResult again = RunCall(dirs, {});
  ASSERT_EQ(again.delivered, std::vector<std::string>{"f.bin"});
  // Both blocks that passed were kept, though the second was never acknowledged to the sender, so
  // this call starts at 492 and sends six full blocks and one of 32 bytes.
  EXPECT_EQ(DataLengths(again).size(), 7u);  // (2000 - 492) / 246, rounded up
  EXPECT_EQ(ReadAll(dirs.inbox / "f.bin"), content);
}

TEST(TransferEdges, LostFrameOkLeavesTheFileAtTheSenderAndTheResendMakesNoCopy) {
  Dirs dirs("lostok");
  Bytes content = Pattern(800, 4);
  WriteAll(dirs.outbox / "report.txt", content);
  Call call;
  // Direction 1 is answerer to caller and the index counts from 0, so this drops the first
  // FRAME_OK. By then the receiver has the whole file in its inbox, but the sender cannot know
  // that and must keep its own.
  call.faults = Nth(1, IsAck(FRAME_OK), 0, Drop());
  CallResult r = RunCall(dirs, call);
  EXPECT_EQ(r.failed, std::vector<std::string>{"report.txt"});
  EXPECT_EQ(CountFrames(r.fromCaller, ACK_REPEAT), 8);
  EXPECT_EQ(CountAcks(r.fromAnswerer, ACK_REPEAT), 0);  // nudges between files are ignored
  EXPECT_FALSE(r.received);
  EXPECT_EQ(r.answererHangUps, 0);  // no frame between files: no hang-up of its own
  EXPECT_EQ(ReadAll(dirs.outbox / "report.txt"), content);
  EXPECT_EQ(ReadAll(dirs.inbox / "report.txt"), content);

  CallResult again = RunCall(dirs, {});
  EXPECT_EQ(again.delivered, std::vector<std::string>{"report.txt"});
  EXPECT_EQ(dirs.InboxFiles(), std::vector<std::string>{"report.txt"});
  EXPECT_EQ(ReadAll(dirs.inbox / "report.txt"), content);
}

TEST(TransferEdges, NameWithADirectoryPartLandsInTheInbox) {
  Dirs dirs("dirpart");
  WriteAll(dirs.outbox / "evil.txt", Pattern(10));
  Call call;
  call.names = {"..\\..\\evil.txt", "../up.txt"};
  WriteAll(dirs.outbox / "up.txt", Pattern(20));
  call.pathOf = [&](const std::string& name) {
    // Strips the directory part after either kind of slash to find the real file to read. For a
    // name without one, npos + 1 wraps to 0 and the whole name is used.
    return (dirs.outbox / name.substr(name.find_last_of("\\/") + 1)).string();
  };
  CallResult r = RunCall(dirs, call);
  EXPECT_EQ(r.delivered.size(), 2u);
  EXPECT_EQ(dirs.InboxFiles(), (std::vector<std::string>{"evil.txt", "up.txt"}));
  // A name that climbed one level above the inbox would show up as a fifth entry here.
  EXPECT_EQ(std::distance(fs::directory_iterator(dirs.root), fs::directory_iterator()), 4);  // in, out, reply-*
  EXPECT_EQ(CountLines(r.answererLog, "..\\..\\evil.txt"), 1);  // logged as it arrived
}

TEST(TransferEdges, NoResumeReplyFailsTheSendWithNothingLost) {
  Dirs dirs("noresume");
  WriteAll(dirs.outbox / "f.bin", Pattern(300));
  Call call;
  call.faults = Nth(1, IsFrame(FRAME_RESUME), 0, Drop());
  CallResult r = RunCall(dirs, call);
  EXPECT_EQ(r.failed, std::vector<std::string>{"f.bin"});
  EXPECT_EQ(r.callerLost, 0);
  EXPECT_EQ(CountFrames(r.fromCaller, FRAME_DATA), 0);
  EXPECT_EQ(ReadAll(dirs.outbox / "f.bin"), Pattern(300));
}

TEST(TransferEdges, NoFrameBetweenFilesEndsTheReceiverWithoutHangingUp) {
  Dirs dirs("nomore");
  WriteAll(dirs.outbox / "f.bin", Pattern(300));
  Call call;
  call.faults = Nth(0, IsFrame(FRAME_NO_MORE), 0, Drop());
  CallResult r = RunCall(dirs, call);
  EXPECT_EQ(r.delivered.size(), 1u);
  // The file itself is complete, but without FRAME_NO_MORE the receiver does not report a proper
  // end of the call.
  EXPECT_FALSE(r.received);
  EXPECT_EQ(r.answererHangUps, 0);
  EXPECT_EQ(ReadAll(dirs.inbox / "f.bin"), Pattern(300));
}

}  // namespace

// What each side reports of a file: from what the receiver held when the
// call began, block by block, to the whole size; a resumed file starts at
// its held length, not at nought.
class RecordedProgress : public LinkEvents {
 public:
  void TransferProgressed(const TransferProgress& p) override { seen.push_back(p); }
  std::vector<TransferProgress> seen;
};

TEST(TransferEdges, ProgressRunsFromTheHeldLengthToTheSizeOnBothSides) {
  struct Case {
    const char* what;
    int held;
    // Expected running totals, counted from the start of the file, with the starting point as the
    // first report. Fresh: 0, then +246, +246, +108. Resumed at 300: +246 makes 546, and the last
    // 54 make 600.
    std::vector<int64_t> done;
  } cases[] = {
      {"fresh", 0, {0, 246, 492, 600}},
      {"resumed", 300, {300, 546, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dirs dirs("progress");
    Bytes content = Pattern(600, 9);
    WriteAll(dirs.outbox / "f.bin", content);
    if (c.held > 0) {
      fs::create_directories(dirs.inbox / kPartialDirName);
      fs::path partial = dirs.inbox / kPartialDirName / PartialFileName("f.bin", 600);
      WriteAll(partial, Bytes(content.begin(), content.begin() + c.held));
      ASSERT_TRUE(RecordSafeLength(partial.string(), c.held));
    }
    RecordedProgress sender, receiver;
    Call call;
    call.callerProgress = &sender;
    call.answererProgress = &receiver;
    CallResult r = RunCall(dirs, call);
    ASSERT_EQ(r.delivered.size(), 1u);
    for (const RecordedProgress* side : {&sender, &receiver}) {
      std::vector<int64_t> done;
      for (const TransferProgress& p : side->seen) {
        done.push_back(p.done);
        EXPECT_EQ(p.name, "f.bin");
        EXPECT_EQ(p.size, 600);
        EXPECT_EQ(p.resumedAt, c.held);
        EXPECT_EQ(p.receiving, side == &receiver);
      }
      EXPECT_EQ(done, c.done) << (side == &receiver ? "receiver" : "sender");
      EXPECT_GT(side->seen.back().elapsedMs, side->seen.front().elapsedMs);
    }
  }
}
