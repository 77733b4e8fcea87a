// A call history line: whole JSON on one line, texts in UTF-8 and escaped,
// times with their date and zone.
#include <gtest/gtest.h>

#include "sched/call_record.h"

using namespace brenko;

namespace {

// Pins the JSON line of a finished call in both directions. CallRecordJson is compared with an
// exact expected text, its output is then parsed back by ParseCallRecord and compared field by
// field, and last, single damages to a valid line must make the parser return false. SampleCall
// supplies the record for the last two steps, so changing one of its values can break the search
// texts in the refusal test.
TEST(CallRecord, TimesCarryTheirDateAndZone) {
  struct Case {
    LocalTime t;
    const char* iso;
  } cases[] = {
      {{2027, 1, 2, 14, 5, 9, 180}, "2027-01-02T14:05:09+03:00"},
      {{2026, 12, 31, 23, 59, 59, -330}, "2026-12-31T23:59:59-05:30"},
      {{2027, 6, 1, 0, 0, 0, 0}, "2027-06-01T00:00:00+00:00"},
  };
  // The offset is in minutes and its sign covers both parts: -330 is 5 * 60 + 30 minutes west,
  // hence "-05:30".
  for (const Case& c : cases) EXPECT_EQ(IsoTime(c.t), c.iso);
}

TEST(CallRecord, IsOneLineOfJsonWithItsTextsInUtf8) {
  CallRecord r;
  r.start = {2027, 1, 2, 9, 0, 0, 180};
  r.end = {2027, 1, 2, 9, 1, 30, 180};
  r.outgoing = false;
  r.station = "Филиал \"Sever\"\\1";  // CP1251, as the program's literals
  r.result = "broke off";
  r.cause = "receiving a.txt\nbroke off";
  r.protocol = "extended";
  r.secure = true;
  r.filesSent = 2;
  // More than a signed 32-bit integer holds (2147483647), so a narrowed byte count would show
  // here.
  r.bytesSent = 3000000000;
  r.filesReceived = 1;
  r.bytesReceived = 14;
  // 89.6 seconds are written as 90: the milliseconds are rounded, since cutting them off would
  // give 89.
  r.lineMs = 89'600;
  EXPECT_EQ(CallRecordJson(r),
            "{\"start\":\"2027-01-02T09:00:00+03:00\",\"end\":\"2027-01-02T09:01:30+03:00\",\"line\":1,"
            "\"direction\":\"in\",\"station\":\"\xD0\xA4\xD0\xB8\xD0\xBB\xD0\xB8\xD0\xB0\xD0\xBB \\\"Sever\\\"\\\\1\",\"result\":\"broke off\","
            "\"cause\":\"receiving a.txt\\u000abroke off\",\"protocol\":\"extended\",\"secure\":true,"
            "\"filesSent\":2,\"bytesSent\":3000000000,\"filesReceived\":1,\"bytesReceived\":14,"
            "\"secondsOnLine\":90}");
}

CallRecord SampleCall() {
  CallRecord r;
  r.start = {2027, 1, 2, 9, 0, 0, 180};
  r.end = {2027, 1, 2, 9, 1, 30, 180};
  r.line = 2;
  r.outgoing = false;
  r.station = "Филиал \"Север\"\\1";
  r.result = "broke off";
  r.cause = "receiving а.txt\nbroke off";
  r.protocol = "extended";
  r.secure = true;
  r.filesSent = 2;
  r.bytesSent = 3000000000;
  r.filesReceived = 1;
  r.bytesReceived = 14;
  // A whole number of seconds, because the line stores seconds only: 89'600 would read back as
  // 90'000.
  r.lineMs = 90'000;
  return r;
}

TEST(CallRecord, ReadsBackWhatItWrote) {
  const CallRecord written = SampleCall();
  CallRecord read;
  ASSERT_TRUE(ParseCallRecord(CallRecordJson(written), read));
  EXPECT_EQ(IsoTime(read.start), IsoTime(written.start));
  EXPECT_EQ(IsoTime(read.end), IsoTime(written.end));
  EXPECT_EQ(read.start.utcOffsetMinutes, 180);
  EXPECT_EQ(read.line, 2);
  EXPECT_FALSE(read.outgoing);
  EXPECT_EQ(read.station, written.station);
  EXPECT_EQ(read.result, written.result);
  EXPECT_EQ(read.cause, written.cause);
  EXPECT_EQ(read.protocol, written.protocol);
  EXPECT_TRUE(read.secure);
  EXPECT_EQ(read.filesSent, 2);
  EXPECT_EQ(read.bytesSent, 3000000000);
  EXPECT_EQ(read.filesReceived, 1);
  EXPECT_EQ(read.bytesReceived, 14);
  EXPECT_EQ(read.lineMs, 90'000u);
}

TEST(CallRecord, RefusesALineThatIsNoWholeRecord) {
  const std::string good = CallRecordJson(SampleCall());
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string line = good;
    // Swaps the first occurrence only. The text sought must occur in the good line: otherwise find
    // gives npos and replace throws std::out_of_range.
    return line.replace(line.find(from), from.size(), to);
  };
  const std::string damaged[] = {
      good.substr(0, good.size() - 1),                      // cut short
      good.substr(0, good.size() / 2),                      // cut in a text
      replaced("2027-01-02T09:01:30", "2027-13-02T09:01:30"),  // no such month
      replaced("+03:00\",\"line", "\",\"line"),             // no zone
      replaced("\"bytesSent\":3000000000", "\"bytesSent\":-3"),
      replaced("\"filesSent\":2", "\"filesSent\":99999999999"),
      replaced("\"secure\":true", "\"secure\":1"),
      replaced("\"direction\":\"in\"", "\"direction\":\"up\""),
      replaced("\"result\":\"broke off\"", "\"result\":\"\""),
      replaced("\xD0\xA4", "\xFF\xFE"),                     // no UTF-8
      "",
      "{}",
  };
  for (const std::string& line : damaged) {
    CallRecord r;
    EXPECT_FALSE(ParseCallRecord(line, r)) << line;
  }
  CallRecord r;
  EXPECT_NO_THROW(ParseCallRecord(replaced("\\u000a", "\\uzzzz"), r));
}

}  // namespace
