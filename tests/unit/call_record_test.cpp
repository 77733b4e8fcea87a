// A call history line: whole JSON on one line, texts in UTF-8 and escaped,
// times with their date and zone.
#include <gtest/gtest.h>

#include "sched/call_record.h"

using namespace brenko;

namespace {

TEST(CallRecord, TimesCarryTheirDateAndZone) {
  struct Case {
    LocalTime t;
    const char* iso;
  } cases[] = {
      {{2027, 1, 2, 14, 5, 9, 180}, "2027-01-02T14:05:09+03:00"},
      {{2026, 12, 31, 23, 59, 59, -330}, "2026-12-31T23:59:59-05:30"},
      {{2027, 6, 1, 0, 0, 0, 0}, "2027-06-01T00:00:00+00:00"},
  };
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
  r.bytesSent = 3000000000;
  r.filesReceived = 1;
  r.bytesReceived = 14;
  r.lineMs = 89'600;
  EXPECT_EQ(CallRecordJson(r),
            "{\"start\":\"2027-01-02T09:00:00+03:00\",\"end\":\"2027-01-02T09:01:30+03:00\",\"line\":1,"
            "\"direction\":\"in\",\"station\":\"\xD0\xA4\xD0\xB8\xD0\xBB\xD0\xB8\xD0\xB0\xD0\xBB \\\"Sever\\\"\\\\1\",\"result\":\"broke off\","
            "\"cause\":\"receiving a.txt\\u000abroke off\",\"protocol\":\"extended\",\"secure\":true,"
            "\"filesSent\":2,\"bytesSent\":3000000000,\"filesReceived\":1,\"bytesReceived\":14,"
            "\"secondsOnLine\":90}");
}

}  // namespace
