#include "sched/call_record.h"

#include <cstdio>

#include "platform/text.h"

namespace brenko {

std::string JsonString(const std::string& cp1251) {
  std::string out = "\"";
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

std::string IsoTime(const LocalTime& t) {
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
      value += char(std::stoi(line.substr(at + 1, 4), nullptr, 16) & 0x7F);  // only controls are escaped
      at += 4;
    } else {
      value += escaped;
    }
  }
  return value;
}

}  // namespace brenko
