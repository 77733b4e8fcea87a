// lines.opt beside config.bin: the station's lines after the first (the
// settings' own port, which dials and answers). config.bin stays as the
// settings dialog and older programs know it.
//
// A line is the port's name, then TAB-separated key=value pairs:
//   COM2<TAB>use=both
//   rfc2217://10.0.0.5:7001<TAB>use=dial
// Today's key: use=dial | answer | both (absent: both). Keys this program
// does not know, and values it cannot read, are kept as they are and
// written back. Blank lines and lines starting with '#' are passed over
// (and not kept). Texts are CP1251, lines end in CR LF (either end is read).
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace brenko {

inline constexpr char kLineOptionsFileName[] = "lines.opt";

// What a line may do. A `use` value this program cannot read leaves the
// line neither: it is opened for nothing, and `brenko-config check` says so.
struct LineUse {
  bool dial = true;
  bool answer = true;
};

struct LineEntry {
  std::string port;
  std::vector<std::pair<std::string, std::string>> pairs;  // in file order

  LineUse Use() const;
};

class LineTable {
 public:
  const std::vector<LineEntry>& lines() const { return lines_; }
  // The line on `port` (the name as written); none when there is no such line.
  const LineEntry* Find(const std::string& port) const;
  // A new line goes last; false when `port` already has one.
  bool Add(const std::string& port);
  // False when `port` has no line.
  bool Remove(const std::string& port);
  // False, with `error` set and the line unchanged, for a key this program
  // does not set, a value it does not take, or a port with no line.
  bool Set(const std::string& port, const std::string& key, const std::string& value, std::string& error);

  std::string Format() const;
  static LineTable Parse(const std::string& text);

 private:
  LineEntry* FindLine(const std::string& port);
  std::vector<LineEntry> lines_;
};

// The words of `use`: "dial", "answer", "both", or "none" (a value not read).
const char* LineUseName(LineUse use);
// A port name that can stand as a line's first field (no TAB, CR, LF, not
// empty, not a comment).
bool IsLinePortName(const std::string& port);

// A missing file holds no lines (true); false when it cannot be read.
bool LoadLineOptions(const char* programDir, LineTable& table);
// Replaces the file in one step (a new file, then the rename), so a reader
// or a failure meets the old table or the new, whole. A caller that read
// the table to change it holds the directory's lock (directory_lock.h)
// from the load to here.
bool SaveLineOptions(const char* programDir, const LineTable& table, std::string* why = nullptr);

}  // namespace brenko
