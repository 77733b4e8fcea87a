// Reading the call history back: the rotated file's calls before the
// current file's, damaged lines and a line still being appended passed over.
#include "sched/call_history.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

CallRecord Call(const char* station, int64_t bytesSent) {
  CallRecord r;
  r.start = r.end = {2027, 1, 2, 9, 0, 0, 180};
  r.station = station;
  r.bytesSent = bytesSent;
  return r;
}

std::string Line(const char* station, int64_t bytesSent) { return CallRecordJson(Call(station, bytesSent)) + "\n"; }

TEST(CallHistory, ReadsTheRotatedFileFirstAndPassesOverDamagedLines) {
  TempDir dir("history");
  WriteWholeFile(dir / "calls.jsonl.1", Line("A", 1) + "{\"start\":\"2027-01-0\n" + Line("B", 2));
  const std::string appending = Line("D", 4);
  WriteWholeFile(dir / "calls.jsonl", "garbage\n" + Line("C", 3) + "\n" + appending.substr(0, appending.size() - 1));
  const std::vector<CallRecord> calls = ReadCallRecords(dir.path.c_str());
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].station, "A");
  EXPECT_EQ(calls[1].station, "B");
  EXPECT_EQ(calls[2].station, "C");
  EXPECT_EQ(calls[2].bytesSent, 3);
}

// The history is read a piece at a time: a line that straddles two pieces
// is one call, in its place.
TEST(CallHistory, ReadsAHistoryLongerThanAPieceLineByLine) {
  TempDir dir("history");
  std::string text;
  int64_t count = 0;
  for (; text.size() < 4 * 65536 + 100; ++count) text += Line("BR", count);
  const std::string appending = Line("E", -1);
  WriteWholeFile(dir / "calls.jsonl", text + appending.substr(0, appending.size() - 1));
  const std::vector<CallRecord> calls = ReadCallRecords(dir.path.c_str());
  ASSERT_EQ(int64_t(calls.size()), count);
  for (int64_t i = 0; i < count; ++i) ASSERT_EQ(calls[size_t(i)].bytesSent, i);
  const std::vector<std::string> lines = ReadCallHistoryLines(dir.path.c_str());
  ASSERT_EQ(int64_t(lines.size()), count);
  EXPECT_EQ(lines.back() + "\n", Line("BR", count - 1));
}

TEST(CallHistory, WithoutAHistoryThereAreNoCalls) {
  TempDir dir("history");
  EXPECT_TRUE(ReadCallRecords(dir.path.c_str()).empty());
  ASSERT_TRUE(AppendCallRecord(dir.path.c_str(), Call("A", 1)));
  EXPECT_EQ(ReadCallRecords(dir.path.c_str()).size(), 1u);
}

}  // namespace
