// Pipelined files in the extended transfer: the caller names its next files
// ahead (as the scheduler does), and each goes before the last one's
// "stored" is heard. Every file must still be stored whole, once, in
// order; a break leaves one partial that the next call resumes.
#include <gtest/gtest.h>

#include "link/ext/ext_frames.h"
#include "link/store/partial_file.h"
#include "sim_call.h"

namespace {

using namespace sim;

Call Extended(uint32_t bitsPerSecond = 33600, uint32_t latencyMs = 150) {
  Call call;
  call.callerExtended = call.answererExtended = true;
  call.line.bitsPerSecond = bitsPerSecond;
  call.line.latencyMs = latencyMs;
  return call;
}

bool IsExtFrame(const LineUnit& u, ExtType type) {
  return u.bytes.size() >= kExtHeaderSize && u.bytes[0] == kExtSync0 && u.bytes[2] == uint8_t(type);
}

// The data bytes of the caller's data frames (a plain call: as they are).
size_t DataBytesSent(const CallResult& r) {
  size_t n = 0;
  for (const LineUnit& u : r.fromCaller)
    if (IsExtFrame(u, ExtType::Data)) n += u.bytes.size() - kExtOverhead;
  return n;
}

std::map<std::string, Bytes> SmallFiles(const Dirs& dirs, int count) {
  std::map<std::string, Bytes> files;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "s%03d.bin", i);
    files[name] = Pattern(100 + size_t(i * 37 % 900), uint32_t(i + 1));
    WriteAll(dirs.outbox / name, files[name]);
  }
  return files;
}

void ExpectInboxHolds(const Dirs& dirs, const std::map<std::string, Bytes>& files) {
  std::vector<std::string> names;
  for (const auto& [name, content] : files) {
    names.push_back(name);
    EXPECT_EQ(ReadAll(dirs.inbox / name), content) << name;
  }
  EXPECT_EQ(dirs.InboxFiles(), names);
}

// Named ahead, 100 small files cost the line about their bytes, not a
// round trip or two each: the same files one by one take several times
// as long. Both calls store every file once.
TEST(ExtPipeline, ManySmallFilesGoWithoutARoundTripEach) {
  uint64_t took[2] = {};
  for (bool ahead : {false, true}) {
    Dirs dirs("pipeline-many");
    const auto files = SmallFiles(dirs, 100);
    Call call = Extended();
    call.lookAhead = ahead;
    CallResult r = RunCall(dirs, call);
    EXPECT_EQ(r.delivered.size(), files.size()) << ahead;
    EXPECT_TRUE(r.received) << ahead;
    ExpectInboxHolds(dirs, files);
    EXPECT_TRUE(fs::is_empty(dirs.outbox)) << ahead;
    EXPECT_EQ(r.callerLost, 0) << ahead;
    EXPECT_EQ(r.answererLost, 0) << ahead;
    EXPECT_EQ(CountLines(r.answererLog, "Файл успешно принят"), int(files.size())) << ahead;
    took[ahead] = r.callerEndedMs;
  }
  // 100 files of about 550 bytes: 14 s of line at 33,600 bit/s, where two
  // round trips of 300 ms a file are 60 s.
  EXPECT_LT(took[1] * 3, took[0]) << took[1] << " ms pipelined, " << took[0] << " ms one by one";
}

// Pipelined, the end frame goes right behind the last file's data, not a
// round trip later once that file's "stored" is heard, so the answerer
// can end the call as soon as the file is in. One by one, it still waits
// for the last "stored".
TEST(ExtPipeline, TheEndFrameFollowsTheLastFilesDataAtOnce) {
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "pipelined" : "one by one");
    Dirs dirs("pipeline-end");
    const auto files = SmallFiles(dirs, 3);
    Call call = Extended();  // 150 ms each way
    call.lookAhead = ahead;
    CallResult r = RunCall(dirs, call);
    EXPECT_EQ(r.delivered.size(), files.size());
    EXPECT_TRUE(r.received);
    ExpectInboxHolds(dirs, files);
    EXPECT_TRUE(fs::is_empty(dirs.outbox));
    uint64_t lastDataUs = 0, noMoreUs = 0;
    int ends = 0;
    for (const LineUnit& u : r.fromCaller) {
      if (IsExtFrame(u, ExtType::Data)) lastDataUs = u.atUs;
      if (IsExtFrame(u, ExtType::NoMore) && ends++ == 0) noMoreUs = u.atUs;
    }
    ASSERT_EQ(ends, 1);
    ASSERT_GE(noMoreUs, lastDataUs);
    // The last file's "stored" is a round trip (300 ms) behind its data.
    if (ahead)
      EXPECT_LT(noMoreUs - lastDataUs, 100'000u);
    else
      EXPECT_GT(noMoreUs - lastDataUs, 300'000u);
  }
}

// The carrier drops while the second file's data goes, the first one's
// data all sent. After the next call the first is in the inbox once
// (stored in the first call, deleted in either), and the second was resumed
// where the first call left it, not sent again whole.
TEST(ExtPipeline, BreakWithTwoFilesInFlightResumesTheSecond) {
  Dirs dirs("pipeline-break");
  const Bytes first = Pattern(600, 1), second = Pattern(100000, 2);
  WriteAll(dirs.outbox / "a.bin", first);
  WriteAll(dirs.outbox / "b.bin", second);
  Call cut = Extended();
  cut.faults = Nth(0, [](const LineUnit& u) { return IsExtFrame(u, ExtType::Data); }, 20, LineFault{LineFault::Cut});
  CallResult broken = RunCall(dirs, cut);
  ASSERT_EQ(broken.failed.size(), 1u);
  EXPECT_EQ(ReadAll(dirs.inbox / "a.bin"), first);
  const fs::path partial = dirs.inbox / kPartialDirName / PartialFileName("b.bin", int32_t(second.size()));
  ASSERT_TRUE(fs::exists(partial));
  const Bytes held = ReadAll(partial);
  ASSERT_GT(held.size(), 0u);
  EXPECT_EQ(held, Bytes(second.begin(), second.begin() + long(held.size())));

  Call plain = Extended();
  plain.secure = false;  // data frames carry the file's bytes as they are
  CallResult next = RunCall(dirs, plain);
  EXPECT_TRUE(next.received);
  EXPECT_TRUE(fs::is_empty(dirs.outbox));
  ExpectInboxHolds(dirs, {{"a.bin", first}, {"b.bin", second}});
  EXPECT_EQ(DataBytesSent(next), second.size() - held.size());
}

// A refused file in the middle passes, and the files behind it still go
// pipelined; the refused one stays with the sender.
TEST(ExtPipeline, RefusedFileInTheMiddle) {
  Dirs dirs("pipeline-refused");
  std::map<std::string, Bytes> files = {{"a.bin", Pattern(300, 1)}, {"c.bin", Pattern(5000, 3)},
                                        {"d.bin", Pattern(200, 4)}};
  for (const auto& [name, content] : files) WriteAll(dirs.outbox / name, content);
  WriteAll(dirs.outbox / "con.txt", Pattern(4000, 2));  // no inbox takes a device's name
  Call call = Extended();
  call.names = {"a.bin", "con.txt", "c.bin", "d.bin"};
  CallResult r = RunCall(dirs, call);
  EXPECT_EQ(r.delivered, (std::vector<std::string>{"a.bin", "c.bin", "d.bin"}));
  EXPECT_EQ(r.refused, std::vector<std::string>{"con.txt"});
  EXPECT_TRUE(r.received);
  ExpectInboxHolds(dirs, files);
  EXPECT_EQ(FilesIn(dirs.outbox), std::vector<std::string>{"con.txt"});
}

// The second file changes after its announcement while its data goes: the
// receiver keeps none of it and the sending breaks off as it always has;
// the next call sends it whole as it is now, and the files behind it once.
TEST(ExtPipeline, FileChangedBetweenItsAnnouncementAndItsData) {
  struct Rewrite : LinkEvents {
    fs::path path;
    Bytes now;
    bool done = false;
    void TransferProgressed(const TransferProgress& p) override {
      if (done || p.name != "b.bin" || p.done == 0) return;
      done = true;
      WriteAll(path, now);
    }
  };
  Dirs dirs("pipeline-changed");
  const Bytes a = Pattern(400, 1), b = Pattern(40000, 2), c = Pattern(700, 3);
  Bytes changed = b;
  for (size_t i = changed.size() - 100; i < changed.size(); ++i) changed[i] ^= 0x55;
  WriteAll(dirs.outbox / "a.bin", a);
  WriteAll(dirs.outbox / "b.bin", b);
  WriteAll(dirs.outbox / "c.bin", c);
  Rewrite rewrite;
  rewrite.path = dirs.outbox / "b.bin";
  rewrite.now = changed;
  Call call = Extended();
  call.callerProgress = &rewrite;
  CallResult r = RunCall(dirs, call);
  ASSERT_TRUE(rewrite.done);
  EXPECT_EQ(r.delivered, std::vector<std::string>{"a.bin"});
  EXPECT_EQ(r.failed, std::vector<std::string>{"b.bin"});
  EXPECT_EQ(CountLines(r.answererLog, "Содержимое файла не совпадает, файл будет принят заново"), 1);
  EXPECT_FALSE(fs::exists(dirs.inbox / "b.bin"));

  CallResult next = RunCall(dirs, Extended());
  EXPECT_TRUE(next.received);
  EXPECT_TRUE(fs::is_empty(dirs.outbox));
  ExpectInboxHolds(dirs, {{"a.bin", a}, {"b.bin", changed}, {"c.bin", c}});
}

}  // namespace
