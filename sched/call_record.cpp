/*
 * Turns a CallRecord into one line of JSON and reads such a line back. CallRecordJson writes the
 * fields, and ParseCallRecord fetches them one by one through CallRecordField, which searches for
 * the key's text and does no general JSON parsing. That search relies on JsonString escaping the
 * quotes inside texts, so a station or cause cannot be taken for a key. AddReceived settles result
 * and cause once the incoming files are known.
 */
#include "sched/call_record.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/text.h"
#include "sched/time_count.h"

namespace brenko {

std::string JsonString(const std::string& cp1251) {
  std::string out = "\"";
  // The byte is unsigned so that UTF-8 bytes from 0x80 up pass through unchanged; as negative
  // chars they would fall under the control test below.
  for (unsigned char c : Cp1251ToUtf8(cp1251)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

std::optional<int64_t> Count(const std::string& text) {
  // Eighteen digits stay below 10^18, which int64_t holds, so the loop needs no overflow check. A
  // missing field arrives as empty text and is turned down here.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

void AddReceived(CallRecord& record, int files, int64_t bytes, const std::string& trouble) {
  record.filesReceived = files;
  record.bytesReceived = bytes;
  // A cause already set by an earlier failure is kept; trouble replaces it only when the call was
  // done or had none.
  if (!trouble.empty() && (record.result == "done" || record.cause.empty())) {
    record.result = "broke off";
    record.cause = trouble;
  }
  if (record.result == "broke off" && record.cause.empty())
    record.cause = "the line broke or fell silent while receiving";
}

std::string IsoTime(const LocalTime& t) {
  // The sign is printed on its own, so the division works on the absolute value: -210 gives 210,
  // then 3 and 30, written as -03:30.
  const int offset = t.utcOffsetMinutes < 0 ? -t.utcOffsetMinutes : t.utcOffsetMinutes;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second, t.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

std::string CallRecordJson(const CallRecord& r) {
  auto field = [](const char* name, const std::string& json) { return std::string("\"") + name + "\":" + json; };
  auto text = [&](const char* name, const std::string& cp1251) { return field(name, JsonString(cp1251)); };
  auto number = [&](const char* name, int64_t n) { return field(name, std::to_string(n)); };
  // Line time is rounded to the nearest second: 1499 ms becomes 1 and 1500 ms becomes 2.
  std::string line = "{" + field("start", "\"" + IsoTime(r.start) + "\"") + "," +
                     field("end", "\"" + IsoTime(r.end) + "\"") + "," + number("line", r.line) + "," +
                     text("direction", r.outgoing ? "out" : "in") + "," + text("station", r.station) + "," +
                     text("result", r.result) + "," + text("cause", r.cause) + "," +
                     text("protocol", r.protocol) + "," + field("secure", r.secure ? "true" : "false") + "," +
                     number("filesSent", r.filesSent) + "," + number("bytesSent", r.bytesSent) + "," +
                     number("filesReceived", r.filesReceived) + "," + number("bytesReceived", r.bytesReceived) +
                     "," + field("secondsOnLine", std::to_string((r.lineMs + 500) / 1000)) + "}";
  return line;
}

std::string CallRecordField(const std::string& line, const std::string& key) {
  const std::string tag = "\"" + key + "\":";
  size_t at = line.find(tag);
  if (at == std::string::npos) return {};
  at += tag.size();
  std::string value;
  if (at >= line.size() || line[at] != '"') {
    while (at < line.size() && line[at] != ',' && line[at] != '}') value += line[at++];
    return value;
  }
  for (++at; at < line.size() && line[at] != '"'; ++at) {
    if (line[at] != '\\' || at + 1 >= line.size()) {
      value += line[at];
      continue;
    }
    const char escaped = line[++at];
    if (escaped == 'u' && at + 4 < line.size()) {
      // Only controls are escaped; a damaged escape reads as some control, never throws.
      unsigned code = 0;
      // The check above leaves four characters to read, and HexDigit counts a bad one as 0. For
      // 001f the sum ends as 1 * 16 + 15 = 31.
      for (int i = 1; i <= 4; ++i) code = code * 16 + unsigned(HexDigit(line[at + i]));
      value += char(code & 0x7F);
      at += 4;
    } else {
      value += escaped;
    }
  }
  return value;
}

bool ParseCallRecord(const std::string& line, CallRecord& r) {
  if (line.size() < 2 || line.front() != '{' || line.back() != '}') return false;
  auto text = [&](const char* key, std::string& cp1251) { return Utf8ToCp1251(CallRecordField(line, key), cp1251); };
  std::string direction;
  // The checks run in order and fill r as they go, so after false it may hold part of the line.
  // CallRecordField gives empty text for a missing field too, hence the test for an empty result.
  if (!ParseIsoTime(CallRecordField(line, "start"), r.start) || !ParseIsoTime(CallRecordField(line, "end"), r.end) ||
      !text("direction", direction) || (direction != "in" && direction != "out") || !text("station", r.station) ||
      !text("result", r.result) || r.result.empty() || !text("cause", r.cause) || !text("protocol", r.protocol))
    return false;
  r.outgoing = direction == "out";
  const std::string secure = CallRecordField(line, "secure");
  if (secure != "true" && secure != "false") return false;
  r.secure = secure == "true";
  auto bytes = [&](const char* key, int64_t& out) {
    const std::optional<int64_t> n = Count(CallRecordField(line, key));
    if (n) out = *n;
    return n.has_value();
  };
  auto count = [&](const char* key, int& out) {
    int64_t n = 0;
    // A count over 2147483647 would not survive the cast to int, so it fails the line instead.
    if (!bytes(key, n) || n > INT32_MAX) return false;
    out = int(n);
    return true;
  };
  int64_t seconds = 0;
  if (!count("line", r.line) || !count("filesSent", r.filesSent) || !bytes("bytesSent", r.bytesSent) ||
      !count("filesReceived", r.filesReceived) || !bytes("bytesReceived", r.bytesReceived) ||
      !bytes("secondsOnLine", seconds))
    return false;
  r.lineMs = uint64_t(seconds) * 1000;
  return true;
}

}  // namespace brenko
