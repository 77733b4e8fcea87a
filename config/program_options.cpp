/*
 * Holds key=value options as an ordered list and turns it into text and back. Parsing feeds each
 * line through Set, so the rules for repeated and empty values are the same for a file as for a
 * caller. A save writes only the pairs, so comments in a loaded file are lost.
 */
#include "config/program_options.h"


#include "config/busy_patience.h"
#include "config/config_text.h"
#include "platform/files.h"

namespace brenko {

std::string ProgramOptions::Get(const std::string& key) const {
  for (const auto& [k, v] : pairs_)
    if (k == key) return v;
  return {};
}

// An existing key keeps its place in the order and takes the new value; a new one goes last.
void ProgramOptions::Set(const std::string& key, const std::string& value) {
  std::erase_if(pairs_, [&](const auto& pair) { return pair.first == key && value.empty(); });
  for (auto& [k, v] : pairs_)
    if (k == key) {
      v = value;
      return;
    }
  if (!value.empty()) pairs_.emplace_back(key, value);
}

std::string ProgramOptions::Format() const {
  std::string text;
  for (const auto& [k, v] : pairs_) text += k + "=" + v + "\r\n";
  return text;
}

ProgramOptions ProgramOptions::Parse(const std::string& text) {
  ProgramOptions options;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    // The first '=' splits the line, so "a=b=c" gives key a with value "b=c". A line with no key
    // before it is dropped.
    if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0) continue;
    options.Set(line.substr(0, eq), line.substr(eq + 1));
  }
  return options;
}

bool IsProgramOptionName(const std::string& name) {
  return name == kMetricsFileOption || name == kStationLockDirOption || name == kPairKeysDirOption ||
         name == kTcpListenOption;
}

bool LoadProgramOptions(const char* programDir, ProgramOptions& options) {
  std::string text;
  // Cleared before the read, so after a failure the caller sees no options rather than old ones;
  // PairKeysDir relies on this.
  options = ProgramOptions{};
  if (!ReadConfigText(JoinPath(programDir, kProgramOptionsFileName), text)) return false;
  options = ProgramOptions::Parse(text);
  return true;
}

bool SaveProgramOptions(const char* programDir, const ProgramOptions& options) {
  const std::string text = options.Format();
  return ReplaceFileContent(JoinPath(programDir, kProgramOptionsFileName).c_str(), text.data(), int64_t(text.size()),
                            kConfigBusyPatienceMs);
}

}  // namespace brenko
