// The state file: one station a line, read back as it was written, so the
// counters go on after a restart; other text is no state.
#include <gtest/gtest.h>

#include "sched/status_file.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

// Writes a sample state as text or as a file, reads it back and compares. Sample gives its two
// stations contrasting contents, one dialed and waiting to retry, the other answer-only and
// stopped, so that a field lost or mixed up between them shows. The text functions are tested
// first, then LoadStatusFile and SaveStatusFile, which work on status.json in a given directory
// and tell a missing file from an unreadable one.
ProgramState Sample() {
  ProgramState state;
  StationState a;
  a.status.number = 1;
  // The quotes must be escaped in the file, or the text would end early when read back.
  a.status.name = "Филиал \"Север\"";
  a.trackedSince = {2027, 1, 1, 8, 0, 0, 180};
  a.status.attempted = true;
  a.status.lastAttempt = {2027, 1, 2, 9, 5, 0, 180};
  a.status.succeeded = true;
  a.status.lastSuccess = {2027, 1, 1, 9, 0, 0, 180};
  a.status.lastResult = "no connection";
  a.status.lastCause = "no answer, \"twice\"";
  a.status.consecutiveFailures = 3;
  a.status.nextWindow = "2027-01-03 08:00-18:00";
  // The byte count needs more than 32 bits, so a narrower integer anywhere on the way would change
  // it.
  a.status.outbox = {2, 1234567890123, 7200};
  a.status.inbox = {1, 5, 60};
  a.status.overdue = true;
  a.status.pacing.failures = 2;
  a.status.pacing.waiting = true;
  a.status.pacing.retryAt = {2027, 1, 2, 9, 9, 30, 180};
  a.status.pacing.day = {2027, 1, 2};
  a.callsByResult = {{"done", 4}, {"no connection", 3}};
  // These marks are saved so that a restart does not repeat a warning already given. The outbox's
  // mark stays false, so a mix-up with the inbox's would be noticed.
  a.overdueTold = true;
  a.inboxAgeTold = true;
  StationState b;
  b.status.number = 2;
  b.status.name = "B";
  b.status.answerOnly = true;
  b.status.pacing.stoppedWhy = "station B did not accept our password, \"twice\"";
  b.status.pacing.day = {2027, 1, 2};
  b.trackedSince = a.trackedSince;
  state.stations = {a, b};
  state.lineBusyMs = {{1, 123456}};
  return state;
}

TEST(StatusFile, ReadsBackWhatItWrote) {
  const ProgramState state = Sample();
  const std::string text = StatusFileText(state, {2027, 1, 2, 10, 0, 0, 180});
  // 48 is the length of the expected beginning: 12 characters up to the time, 25 of time and 11
  // after it.
  EXPECT_EQ(text.substr(0, 48), "{\"written\":\"2027-01-02T10:00:00+03:00\",\"stations");
  ProgramState read;
  ASSERT_TRUE(ParseStatusFile(text, read));
  // Writing the parsed state again with the same time must give the same text, which covers every
  // written field, including those not checked one by one below.
  EXPECT_EQ(StatusFileText(read, {2027, 1, 2, 10, 0, 0, 180}), text);
  ASSERT_EQ(read.stations.size(), 2u);
  const StationStatus& a = read.stations[0].status;
  EXPECT_EQ(a.name, "Филиал \"Север\"");
  EXPECT_EQ(a.lastCause, "no answer, \"twice\"");
  EXPECT_EQ(a.outbox.bytes, 1234567890123);
  EXPECT_EQ(read.stations[0].callsByResult, Sample().stations[0].callsByResult);
  EXPECT_TRUE(read.stations[0].overdueTold);
  EXPECT_FALSE(read.stations[0].outboxAgeTold);
  EXPECT_FALSE(read.stations[1].status.attempted);
  EXPECT_TRUE(read.stations[1].status.answerOnly);
  // The pacing: a pause with its end, a stop with its reason, both dated.
  const PacingView& pa = a.pacing;
  EXPECT_EQ(pa.failures, 2);
  EXPECT_TRUE(pa.waiting);
  EXPECT_EQ(IsoTime(pa.retryAt), "2027-01-02T09:09:30+03:00");
  EXPECT_EQ(pa.day.day, 2);
  const PacingView& pb = read.stations[1].status.pacing;
  EXPECT_FALSE(pb.waiting);
  EXPECT_EQ(pb.stoppedWhy, "station B did not accept our password, \"twice\"");
  EXPECT_EQ(pb.day.year, 2027);
  EXPECT_EQ(read.lineBusyMs.at(1), 123456u);
}

TEST(StatusFile, IsReplacedWholeAndOtherTextIsNoState) {
  TempDir dir("status");
  ProgramState state;
  EXPECT_EQ(LoadStatusFile(dir.path.c_str(), state), StatusLoad::Missing);
  ASSERT_TRUE(SaveStatusFile(dir.path.c_str(), Sample(), {2027, 1, 2, 10, 0, 0, 180}));
  std::string text;
  // The optional third argument receives the file's text exactly as it was read.
  ASSERT_EQ(LoadStatusFile(dir.path.c_str(), state, &text), StatusLoad::Read);
  EXPECT_EQ(state.stations.size(), 2u);
  EXPECT_EQ(text, ReadWholeFile(dir / "status.json"));
  // The last text is well-formed JSON, but an array where an object is expected.
  for (const char* bad : {"", "not json\n", "[{\"number\":1}]\n"}) {
    WriteWholeFile(dir / "status.json", bad);
    EXPECT_EQ(LoadStatusFile(dir.path.c_str(), state), StatusLoad::Unreadable) << bad;
    // The state held two stations before the first bad text, so a failed load must empty it and
    // not leave the old stations standing.
    EXPECT_TRUE(state.stations.empty());
  }
}

}  // namespace
