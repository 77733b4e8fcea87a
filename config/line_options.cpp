/*
 * Keeps options per port as text lines: the port, then tab-separated key=value fields.
 * LoadLineOptions fills a table through Parse, Set and its neighbours change it in memory, and
 * SaveLineOptions writes Format's text over the file. Pairs stay as text in their order, and their
 * meaning is worked out only when Use is called, so keys unknown here pass through a load and a
 * save. Comment lines are not kept, so a save drops them.
 */
#include "config/line_options.h"

#include <algorithm>

#include "config/busy_patience.h"
#include "config/config_text.h"
#include "platform/files.h"

namespace brenko {

namespace {

constexpr const char* kUse = "use";

bool ParseUse(const std::string& text, LineUse& use) {
  if (text != "dial" && text != "answer" && text != "both") return false;
  // Each direction is ruled out only by the other's word: "dial" gives dial true and answer false,
  // while "both" passes both tests.
  use.dial = text != "answer";
  use.answer = text != "dial";
  return true;
}

// The fields of one line; the first is the port.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    // Empty fields are kept, and even an empty line yields one field, so Parse can read fields[0]
    // unchecked.
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

// With no use pair LineUse's defaults stand; of several the last counts, but one unreadable value
// turns both directions off.
LineUse LineEntry::Use() const {
  LineUse use;
  for (const auto& [key, value] : pairs)
    if (key == kUse && !ParseUse(value, use)) return LineUse{false, false};
  return use;
}

const char* LineUseName(LineUse use) {
  if (use.dial && use.answer) return "both";
  if (use.dial) return "dial";
  return use.answer ? "answer" : "none";
}

bool IsLinePortName(const std::string& port) {
  return !port.empty() && port[0] != '#' && port.find_first_of("\t\r\n") == std::string::npos;
}

const LineEntry* LineTable::Find(const std::string& port) const {
  for (const LineEntry& line : lines_)
    if (line.port == port) return &line;
  return nullptr;
}

LineEntry* LineTable::FindLine(const std::string& port) { return const_cast<LineEntry*>(Find(port)); }

bool LineTable::Add(const std::string& port) {
  if (Find(port)) return false;
  lines_.push_back(LineEntry{port, {}});
  return true;
}

bool LineTable::Remove(const std::string& port) {
  const auto gone = std::remove_if(lines_.begin(), lines_.end(), [&](const LineEntry& l) { return l.port == port; });
  if (gone == lines_.end()) return false;
  lines_.erase(gone, lines_.end());
  return true;
}

bool LineTable::Set(const std::string& port, const std::string& key, const std::string& value, std::string& error) {
  LineEntry* line = FindLine(port);
  if (!line) {
    error = "no line on " + port;
    return false;
  }
  // Receives the result of the check only; the pair stores the text itself.
  LineUse use;
  if (key != kUse) {
    error = "unknown line option " + key + " (known: use)";
    return false;
  }
  if (!ParseUse(value, use)) {
    error = "use takes dial, answer or both, not " + value;
    return false;
  }
  for (auto& [k, v] : line->pairs)
    if (k == key) {
      v = value;
      return true;
    }
  line->pairs.emplace_back(key, value);
  return true;
}

std::string LineTable::Format() const {
  std::string text;
  for (const LineEntry& line : lines_) {
    text += line.port;
    for (const auto& [key, value] : line.pairs) text += "\t" + key + "=" + value;
    text += "\r\n";
  }
  return text;
}

// A field with no '=' is kept as a key with no value, so nothing written
// by a newer program is lost.
LineTable LineTable::Parse(const std::string& text) {
  LineTable table;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // A last line without a newline ends at the text's end; `start` then passes it and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields = SplitTabs(line);
    // The first line for a port wins; later ones are dropped.
    if (fields[0].empty() || table.Find(fields[0])) continue;
    LineEntry entry{fields[0], {}};
    for (size_t i = 1; i < fields.size(); ++i) {
      if (fields[i].empty()) continue;
      const size_t eq = fields[i].find('=');
      // Only the first '=' divides: "a=b=c" gives key "a" and value "b=c".
      entry.pairs.emplace_back(fields[i].substr(0, eq), eq == std::string::npos ? "" : fields[i].substr(eq + 1));
    }
    table.lines_.push_back(std::move(entry));
  }
  return table;
}

bool LoadLineOptions(const char* programDir, LineTable& table) {
  std::string text;
  // Emptied before the read, so a failed load leaves no lines from earlier.
  table = LineTable{};
  if (!ReadConfigText(JoinPath(programDir, kLineOptionsFileName), text)) return false;
  table = LineTable::Parse(text);
  return true;
}

bool SaveLineOptions(const char* programDir, const LineTable& table, std::string* why) {
  std::string text = table.Format(), reason;
  bool saved = ReplaceFileContent(JoinPath(programDir, kLineOptionsFileName).c_str(), text.data(),
                                  int64_t(text.size()), kConfigBusyPatienceMs, reason);
  if (why) *why = reason;
  return saved;
}

}  // namespace brenko
