/*
 * Reads and writes the per-station option lines and turns them into typed values and back. The
 * table keeps each line as a login and its raw text pairs; For builds a StationOptions only when
 * asked, by applying the pairs in order over the defaults, and Set folds typed values back into
 * the pairs. Holding text rather than typed fields is what lets an unknown key survive a load and
 * a save. The same value parsers serve the file and SetStationOption: the first passes over a
 * value they refuse, the second turns it into an error text.
 */
#include "config/station_options.h"

#include <string>

#include "config/busy_patience.h"
#include "config/config_text.h"
#include "platform/files.h"

namespace brenko {

namespace {

constexpr const char* kSecure = "secure";
constexpr const char* kSendOnAnswer = "sendOnAnswer";
constexpr const char* kSecured = "secured";
constexpr const char* kOverdueWindows = "overdueWindows";
constexpr const char* kMaxFileAgeHours = "maxFileAgeHours";
constexpr const char* kOtherPhones = "otherPhones";
constexpr char kPhoneSeparator = '|';
// Ten years of days or hours is more than any admin means; a bound keeps
// the arithmetic far from overflow.
constexpr int kMaxCount = 100000;

// Compares with SecureModeName, so the spellings stand in one place. The match is exact, case
// included, and `mode` is untouched on false, which Apply relies on.
bool ParseSecureMode(const std::string& text, SecureMode& mode) {
  for (SecureMode m : {SecureMode::Required, SecureMode::Auto, SecureMode::Off}) {
    if (text == SecureModeName(m)) {
      mode = m;
      return true;
    }
  }
  return false;
}

bool ParseFlag(const std::string& text, bool& flag) {
  if (text != "0" && text != "1") return false;
  flag = text == "1";
  return true;
}

bool ParseCount(const std::string& text, int& count) {
  // The length test comes before std::stoi, which throws on a number too big for int; six digits
  // are at most 999999. Signs and blanks are refused as well. "000007" reads as 7, while "100001"
  // passes here and fails the bound below.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int n = std::stoi(text);
  if (n > kMaxCount) return false;
  count = n;
  return true;
}

// The numbers of an otherPhones value; blank ones (and the blanks around
// each) are dropped.
std::vector<std::string> SplitPhones(const std::string& text) {
  std::vector<std::string> phones;
  size_t start = 0;
  // `<=` gives empty text, or text ending in the separator, one last empty piece, which is then
  // dropped; `start` ends at size + 1.
  while (start <= text.size()) {
    size_t end = text.find(kPhoneSeparator, start);
    if (end == std::string::npos) end = text.size();
    std::string phone = text.substr(start, end - start);
    // For an all-blank piece the search gives npos and everything is erased; the next line's npos
    // + 1 wraps to 0, which is harmless on an empty string. " 12 | |34" comes out as "12" and
    // "34".
    phone.erase(0, phone.find_first_not_of(' '));
    phone.erase(phone.find_last_not_of(' ') + 1);
    if (!phone.empty()) phones.push_back(phone);
    start = end + 1;
  }
  return phones;
}

std::string JoinPhones(const std::vector<std::string>& phones) {
  std::string text;
  for (const std::string& p : phones) text += (text.empty() ? "" : std::string(1, kPhoneSeparator)) + p;
  return text;
}

// Applies one pair to `options` if it is a known key with a readable value.
void Apply(StationOptions& options, const std::string& key, const std::string& value) {
  // A refused value leaves the field as it was, so overdueWindows=5 followed by overdueWindows=x
  // still gives 5. Of several readable repeats the last wins.
  if (key == kSecure) ParseSecureMode(value, options.secure);
  if (key == kSendOnAnswer) ParseFlag(value, options.sendOnAnswer);
  if (key == kSecured) ParseFlag(value, options.secured);
  if (key == kOverdueWindows) ParseCount(value, options.overdueWindows);
  if (key == kMaxFileAgeHours) ParseCount(value, options.maxFileAgeHours);
  if (key == kOtherPhones) options.otherPhones = SplitPhones(value);
}

// The characters that would break a line apart when read back, and '%' itself, which starts an
// escape.
bool Escaped(char c) { return c == '\t' || c == '\r' || c == '\n' || c == '%'; }

std::string EscapeLogin(const std::string& login) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : login) {
    if (Escaped(c)) {
      out += '%';
      // High digit first: '%' is 37, so 37 >> 4 is 2 and 37 & 15 is 5, giving "%25".
      out += digits[uint8_t(c) >> 4];
      out += digits[uint8_t(c) & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A '%' not followed by two hex digits stands for itself.
std::string UnescapeLogin(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The bounds test must stand before the digit tests. Decoded characters are not looked at
    // again, so "%2509" becomes the text "%09", not a TAB.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  // Starting with one empty field keeps back() valid and guarantees Parse a fields[0].
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// The pairs a station's options are written as, in the file's order. The
// limits are off unless an admin sets them, and only then written or shown.
std::vector<std::pair<std::string, std::string>> OptionPairs(const StationOptions& options) {
  // These three are written even at their defaults, so a line once Set states them outright.
  std::vector<std::pair<std::string, std::string>> pairs = {{kSecure, SecureModeName(options.secure)},
                                                            {kSendOnAnswer, options.sendOnAnswer ? "1" : "0"},
                                                            {kSecured, options.secured ? "1" : "0"}};
  if (options.overdueWindows) pairs.emplace_back(kOverdueWindows, std::to_string(options.overdueWindows));
  if (options.maxFileAgeHours) pairs.emplace_back(kMaxFileAgeHours, std::to_string(options.maxFileAgeHours));
  if (!options.otherPhones.empty()) pairs.emplace_back(kOtherPhones, JoinPhones(options.otherPhones));
  return pairs;
}

// A limit set back to 0, or no other number, drops its pairs, so the line
// reads as one never set.
void DropLimitsOff(std::vector<std::pair<std::string, std::string>>& pairs, const StationOptions& options) {
  // OptionPairs leaves out a limit that is off, so the loop in Set never touches its old pair.
  // Without this step overdueWindows=5 would stay in the line and be read back after a change to
  // 0.
  std::erase_if(pairs, [&](const auto& pair) {
    return (pair.first == kOverdueWindows && !options.overdueWindows) ||
           (pair.first == kMaxFileAgeHours && !options.maxFileAgeHours) ||
           (pair.first == kOtherPhones && options.otherPhones.empty());
  });
}

std::string OptionsPath(const char* programDir) { return JoinPath(programDir, kStationOptionsFileName); }

}  // namespace

const char* SecureModeName(SecureMode mode) {
  switch (mode) {
    case SecureMode::Required: return "required";
    case SecureMode::Auto: return "auto";
    case SecureMode::Off: return "off";
  }
  return "auto";
}

// ---- the table

StationOptionsTable::Line* StationOptionsTable::Find(const std::string& login) {
  // The pointer leads into lines_ and holds only until a line is added or erased.
  for (Line& l : lines_)
    if (l.login == login) return &l;
  return nullptr;
}

const StationOptionsTable::Line* StationOptionsTable::Find(const std::string& login) const {
  for (const Line& l : lines_)
    if (l.login == login) return &l;
  return nullptr;
}

StationOptions StationOptionsTable::For(const std::string& login) const {
  StationOptions options;
  if (const Line* line = Find(login))
    for (const auto& [key, value] : line->pairs) Apply(options, key, value);
  return options;
}

void StationOptionsTable::Set(const std::string& login, const StationOptions& options) {
  Line* line = Find(login);
  if (!line) {
    lines_.push_back(Line{login, {}});
    // Taken after push_back, which may move the lines.
    line = &lines_.back();
  }
  for (const auto& [key, value] : OptionPairs(options)) {
    // Every pair of the key, so no later repeat wins over it when read back.
    bool found = false;
    for (auto& pair : line->pairs) {
      if (pair.first != key) continue;
      pair.second = value;
      found = true;
    }
    if (!found) line->pairs.emplace_back(key, value);
  }
  DropLimitsOff(line->pairs, options);
}

bool StationOptionsTable::Rename(const std::string& from, const std::string& to) {
  // Equal logins must stop here: the erase below would remove the very line being renamed, and the
  // second Find would return null.
  if (from == to || !Find(from)) return false;
  std::erase_if(lines_, [&](const Line& l) { return l.login == to; });
  // Looked up again because the erase may have shifted the lines.
  Find(from)->login = to;
  return true;
}

std::string StationOptionsTable::Format() const {
  std::string text;
  for (const Line& l : lines_) {
    text += EscapeLogin(l.login);
    for (const auto& [key, value] : l.pairs) text += "\t" + key + "=" + value;
    text += "\r\n";
  }
  return text;
}

StationOptionsTable StationOptionsTable::Parse(const std::string& text) {
  StationOptionsTable table;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields = SplitTabs(line);
    std::string login = UnescapeLogin(fields[0]);
    // A login met twice gets one line: the later pairs are added after the earlier ones, so their
    // values win in For.
    Line* into = table.Find(login);
    if (!into) {
      table.lines_.push_back(Line{login, {}});
      into = &table.lines_.back();
    }
    for (size_t i = 1; i < fields.size(); ++i) {
      // Only the first '=' splits: "a=b=c" is key "a" with value "b=c", and "a=" is kept with an
      // empty value.
      size_t eq = fields[i].find('=');
      if (eq == std::string::npos || eq == 0) continue;  // not a pair: nothing to keep
      into->pairs.emplace_back(fields[i].substr(0, eq), fields[i].substr(eq + 1));
    }
  }
  return table;
}

// ---- brenko-config's view

bool IsStationOptionName(const std::string& name) {
  // A key added here also needs its branch in SetStationOption, and its place in Apply and
  // OptionPairs to be read and written.
  return name == kSecure || name == kSendOnAnswer || name == kSecured || name == kOverdueWindows ||
         name == kMaxFileAgeHours || name == kOtherPhones;
}

bool SetStationOption(StationOptions& options, const std::string& name, const std::string& value,
                      std::string& error) {
  // Work goes on in a copy because a branch may change a field before the value is accepted, as
  // the one for secured does.
  StationOptions changed = options;
  bool ok = false;
  if (name == kSecure) {
    ok = ParseSecureMode(value, changed.secure);
    if (!ok) error = "secure takes required, auto or off, not \"" + value + "\"";
  } else if (name == kSendOnAnswer) {
    ok = ParseFlag(value, changed.sendOnAnswer);
    if (!ok) error = "sendOnAnswer takes 0 or 1, not \"" + value + "\"";
  } else if (name == kSecured) {
    ok = value == "0";
    changed.secured = false;
    if (!ok) error = "secured takes only 0 (the program sets it when a secure call completes)";
  } else if (name == kOverdueWindows || name == kMaxFileAgeHours) {
    // Both fields are int, so the conditional names the chosen field itself and ParseCount writes
    // straight into it.
    ok = ParseCount(value, name == kOverdueWindows ? changed.overdueWindows : changed.maxFileAgeHours);
    if (!ok) error = name + " takes a whole number from 0 (off) to " + std::to_string(kMaxCount) + ", not \"" + value + "\"";
  } else if (name == kOtherPhones) {
    // Which characters a modem dials, `brenko-config check` tells.
    changed.otherPhones = SplitPhones(value);
    // Nothing is refused here: a blank value gives an empty list, and Set then drops the pair.
    ok = true;
  } else {
    error = "unknown option \"" + name + "\"";
  }
  if (ok) options = changed;
  return ok;
}


std::vector<std::string> DescribeStationOptions(const StationOptions& options) {
  std::vector<std::string> lines;
  for (const auto& [key, value] : OptionPairs(options)) lines.push_back(key + "=" + value);
  return lines;
}

// ---- the file

bool LoadStationOptions(const char* programDir, StationOptionsTable& table) {
  std::string text;
  // Emptied before the read, so a failure leaves no earlier contents. After false the table must
  // not be saved, since its emptiness says nothing about the file.
  table = StationOptionsTable{};
  if (!ReadConfigText(OptionsPath(programDir), text)) return false;
  table = StationOptionsTable::Parse(text);
  return true;
}

bool SaveStationOptions(const char* programDir, const StationOptionsTable& table, std::string* why) {
  std::string text = table.Format(), reason;
  bool saved = ReplaceFileContent(OptionsPath(programDir).c_str(), text.data(), int64_t(text.size()),
                                  kConfigBusyPatienceMs, reason);
  // Assigned whether or not the save succeeded, so look at the return value first.
  if (why) *why = reason;
  return saved;
}

}  // namespace brenko
