// One call as the call history keeps it: a JSON object on one line, so that
// a line is a whole call and `jq` or a spreadsheet reads the file as it is.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace brenko {

struct CallRecord {
  LocalTime start, end;
  int line = 1;             // the program's line that carried the call, from 1; 0: a call taken over TCP
  bool outgoing = true;
  std::string station;      // CP1251; empty: a caller never identified
  // "done", "no connection", "refused", "broke off", "busy".
  std::string result = "done";
  std::string cause;        // CP1251, the journal's words; empty when done
  std::string protocol;     // "basic", "extended"; empty: never identified
  bool secure = false;
  int filesSent = 0, filesReceived = 0;
  int64_t bytesSent = 0, bytesReceived = 0;
  uint64_t lineMs = 0;      // from the connection to the hang-up
};

// Adds what came in: `files` stored, their `bytes`, and `trouble`, why a
// file did not come whole (empty when none), which makes a call that was
// done one that broke off.
void AddReceived(CallRecord& record, int files, int64_t bytes, const std::string& trouble);

// "2027-01-02T14:26:21+03:00".
std::string IsoTime(const LocalTime& t);

// A CP1251 text as a JSON string (UTF-8, quoted, escaped).
std::string JsonString(const std::string& cp1251);

// The record as one line of JSON (UTF-8), without the line's end.
std::string CallRecordJson(const CallRecord& r);

// One field of such a line as text (a string unescaped, UTF-8; a number or
// true/false as written); empty when the line has no such field.
std::string CallRecordField(const std::string& jsonLine, const std::string& key);

// The call a line of the history holds (texts back in CP1251, the time on
// the line in whole seconds); false for a line that is no whole record: cut
// short, damaged, or of a writer that spells the fields otherwise.
bool ParseCallRecord(const std::string& jsonLine, CallRecord& record);

}  // namespace brenko
