// Field tables of SettingsBlock and StationRecord: each field's name, kind
// and place, so parsing and printing are one loop over the table.
#include "tools/brenko-config/record_fields.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/field_text.h"
#include "sched/window_forecast.h"

namespace brenko {

namespace {

// The kind picks both how SetField parses a value and how Describe prints it, so a new kind needs
// a case in each switch.
enum class Kind { Flag, Number, Text, Secret, Window };

// `offset` and `size` count bytes within the record. They let one routine serve both record types
// through a plain byte pointer.
struct Field {
  const char* name;
  Kind kind;
  size_t offset;
  size_t size;
};

// #name makes the member's own name the one the user types, so renaming a member renames the field
// on the command line. Flag and Number members must be 4 bytes wide, because SetField and Describe
// copy 4 bytes whatever `size` says.
#define SETTINGS_FIELD(name, kind) {#name, kind, offsetof(SettingsBlock, name), sizeof(SettingsBlock::name)}
const Field kSettingsFields[] = {
    SETTINGS_FIELD(toneDial, Kind::Flag),
    SETTINGS_FIELD(autoStart, Kind::Flag),
    SETTINGS_FIELD(keepLog, Kind::Flag),
    SETTINGS_FIELD(hideToTray, Kind::Flag),
    SETTINGS_FIELD(alwaysOnTop, Kind::Flag),
    SETTINGS_FIELD(portName, Kind::Text),
    SETTINGS_FIELD(checkInterval, Kind::Number),
    SETTINGS_FIELD(answerRings, Kind::Number),
    SETTINGS_FIELD(dialAttempts, Kind::Number),
    SETTINGS_FIELD(retryPause, Kind::Number),
};
#undef SETTINGS_FIELD

#define STATION_FIELD(name, kind) {#name, kind, offsetof(StationRecord, name), sizeof(StationRecord::name)}
// The order here is the order in which names and values are listed. The window entry covers 16
// bytes from windowStartHour, so it relies on the four 32-bit numbers lying side by side: start
// hour, start minute, end hour, end minute.
const Field kStationFields[] = {
    STATION_FIELD(name, Kind::Text),
    STATION_FIELD(inboxDir, Kind::Text),
    STATION_FIELD(outboxDir, Kind::Text),
    STATION_FIELD(phone, Kind::Text),
    STATION_FIELD(login, Kind::Text),
    STATION_FIELD(password, Kind::Secret),
    // The four window numbers, written together as HH:MM-HH:MM.
    {"window", Kind::Window, offsetof(StationRecord, windowStartHour), 16},
};
#undef STATION_FIELD

template <size_t N>
const Field* Find(const Field (&fields)[N], const std::string& name) {
  // Names are compared exactly, case included; null means there is no such field.
  for (const Field& f : fields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

// Unsigned decimal digits only, up to the largest 32-bit signed number.
bool ParseNumber(const std::string& text, int32_t& out) {
  // Ten digits are enough for 2147483647 and cannot overflow the 64-bit sum. 2147483648 also has
  // ten digits and is refused by the range check after the loop. Signs and spaces fail the digit
  // test.
  if (text.empty() || text.size() > 10) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) return false;
  out = int32_t(value);
  return true;
}

// `out` is written even when the number is above `limit`, so it counts only if the result is true.
bool TwoDigits(const char* p, int limit, int32_t& out) {
  if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return false;
  out = (p[0] - '0') * 10 + (p[1] - '0');
  return out <= limit;
}

// HH:MM-HH:MM, hours 00..24 (24:00 closes the window at midnight),
// minutes 00..59.
bool ParseWindow(const std::string& text, int32_t out[4]) {
  // The length is checked first, which makes the fixed positions valid to read. "09:30-18:00" has
  // its marks at 2, 5 and 8 and gives 9, 30, 18, 0.
  if (text.size() != 11 || text[2] != ':' || text[5] != '-' || text[8] != ':') return false;
  const char* s = text.c_str();
  return TwoDigits(s, 24, out[0]) && TwoDigits(s + 3, 59, out[1]) && TwoDigits(s + 6, 24, out[2]) &&
         TwoDigits(s + 9, 59, out[3]);
}

// Each case checks the value in full before it writes, so on false the record is unchanged and
// `error` says why.
bool SetField(const Field& f, uint8_t* record, const std::string& value, std::string& error) {
  uint8_t* at = record + f.offset;
  int32_t number = 0;
  switch (f.kind) {
    case Kind::Flag:
      if (value != "0" && value != "1") {
        error = std::string(f.name) + " takes 0 or 1, not \"" + value + "\"";
        return false;
      }
      number = value == "1";
      // memcpy needs no particular alignment of `at`, which is only a byte pointer into the
      // record.
      std::memcpy(at, &number, 4);
      return true;
    case Kind::Number:
      if (!ParseNumber(value, number)) {
        error = std::string(f.name) + " takes a number from 0 to 2147483647, not \"" + value + "\"";
        return false;
      }
      std::memcpy(at, &number, 4);
      return true;
    case Kind::Text:
    case Kind::Secret:
      // One byte is kept for the closing zero, so a field of 16 bytes takes 15 characters. A zero
      // inside the value is refused because it would end the stored text early.
      if (value.size() >= f.size || value.find('\0') != std::string::npos) {
        error = std::string(f.name) + " holds at most " + std::to_string(f.size - 1) + " characters";
        return false;
      }
      // The whole field is cleared so no remains of an older text stay behind.
      std::memset(at, 0, f.size);
      std::memcpy(at, value.data(), value.size());
      return true;
    case Kind::Window: {
      int32_t window[4];
      if (!ParseWindow(value, window)) {
        error = "window takes HH:MM-HH:MM (hours 00-24, minutes 00-59), not \"" + value + "\"";
        return false;
      }
      // The window is tried in a blank record first, so the caller's record is not touched if it
      // never opens. f.offset fits StationRecord because only the station table has a Window
      // field.
      StationRecord candidate{};
      std::memcpy(reinterpret_cast<uint8_t*>(&candidate) + f.offset, window, sizeof window);
      // 00:00-00:00 is the blank record's own window: a station that only
      // answers. Any other that never opens is a mistake.
      const bool answerOnly = window[0] == 0 && window[1] == 0 && window[2] == 0 && window[3] == 0;
      // The test is strict at both ends, so a window such as 10:00-10:00 contains no moment at all
      // and is refused, while 00:00-00:00 is let through by answerOnly.
      if (!answerOnly && !WindowEverOpens(candidate)) {
        error = "window " + value + " never opens (" + WhyNeverOpen(candidate) +
                "): the timer would never call the station; a window is open strictly after its"
                " start and before its end, within one day";
        return false;
      }
      std::memcpy(at, window, sizeof window);
      return true;
    }
  }
  return false;
}

// Gives "name=value" in the form SetField takes the value, except for a Secret, whose text is not
// shown.
std::string Describe(const Field& f, const uint8_t* record) {
  const uint8_t* at = record + f.offset;
  std::string value;
  switch (f.kind) {
    case Kind::Flag:
    case Kind::Number: {
      int32_t number;
      std::memcpy(&number, at, 4);
      value = std::to_string(number);
      break;
    }
    case Kind::Text:
      // The field's size goes along because the stored text may lack a closing zero.
      value = FieldText(reinterpret_cast<const char*>(at), f.size);
      break;
    case Kind::Secret:
      // The mask has the same length for every password, so it tells only whether one is set.
      value = at[0] ? "******" : "";
      break;
    case Kind::Window: {
      int32_t w[4];
      std::memcpy(w, at, sizeof w);
      char text[64];
      // Two digits each, as ParseWindow expects: 9, 30, 18, 0 prints as 09:30-18:00. Numbers out
      // of range in a stored record come out longer, and the buffer has room for them.
      std::snprintf(text, sizeof text, "%02d:%02d-%02d:%02d", int(w[0]), int(w[1]), int(w[2]), int(w[3]));
      value = text;
      break;
    }
  }
  return std::string(f.name) + "=" + value;
}

template <size_t N>
std::vector<std::string> NamesOf(const Field (&fields)[N]) {
  std::vector<std::string> names;
  for (const Field& f : fields) names.push_back(f.name);
  return names;
}

// The table and the record type must belong together, since the offsets are applied to `record`
// unchecked. The compiler does not compare the two; the public functions below pair them
// correctly.
template <typename Record, size_t N>
bool SetByName(const Field (&fields)[N], Record& record, const std::string& name,
               const std::string& value, std::string& error) {
  const Field* f = Find(fields, name);
  if (!f) {
    error = "unknown field \"" + name + "\"";
    return false;
  }
  return SetField(*f, reinterpret_cast<uint8_t*>(&record), value, error);
}

template <typename Record, size_t N>
std::vector<std::string> DescribeAll(const Field (&fields)[N], const Record& record) {
  std::vector<std::string> lines;
  // Every field gets a line, empty ones too, in table order.
  for (const Field& f : fields) lines.push_back(Describe(f, reinterpret_cast<const uint8_t*>(&record)));
  return lines;
}

}  // namespace

std::vector<std::string> SettingsFieldNames() { return NamesOf(kSettingsFields); }
std::vector<std::string> StationFieldNames() { return NamesOf(kStationFields); }

bool SetSettingsField(SettingsBlock& block, const std::string& name, const std::string& value,
                      std::string& error) {
  return SetByName(kSettingsFields, block, name, value, error);
}

bool SetStationField(StationRecord& record, const std::string& name, const std::string& value,
                     std::string& error) {
  return SetByName(kStationFields, record, name, value, error);
}

std::vector<std::string> DescribeSettings(const SettingsBlock& block) {
  return DescribeAll(kSettingsFields, block);
}

std::vector<std::string> DescribeStation(const StationRecord& record) {
  return DescribeAll(kStationFields, record);
}

}  // namespace brenko
