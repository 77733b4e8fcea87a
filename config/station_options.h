// stations.opt beside config.bin: per-station choices that config.bin's
// fixed records have no room for, one line per station login. config.bin
// stays as the settings dialog and older programs know it.
//
// A line is the login, then TAB-separated key=value pairs:
//   branch07<TAB>secure=required<TAB>sendOnAnswer=0<TAB>secured=1
// Keys this program does not know, and values it cannot read, are kept as
// they are and written back, so a newer program's choices survive an older
// one. Blank lines and lines starting with '#' are passed over (and not
// kept). A login holding a TAB, CR, LF or '%' has them written as %09, %0D,
// %0A and %25. Texts are CP1251, lines end in CR LF (either end is read).
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace brenko {

enum class SecureMode {
  Required,  // only encrypted calls: a station that cannot is refused
  Auto,      // encrypted when both stations can
  Off,       // the plain protocol always
};

struct StationOptions {
  SecureMode secure = SecureMode::Auto;
  // Whether files go out to this station when it calls us, not only when
  // we call it.
  bool sendOnAnswer = true;
  // A secure call with this login once completed (set by the program): from
  // then on a plain call under this login is not what the station does.
  bool secured = false;
  // How many of its dialing windows (days, for a station that only calls
  // us) may pass with no exchange before it is reported overdue; 0: never.
  int overdueWindows = 0;
  // A file waiting longer than this many hours in its outbox or inbox is
  // reported; 0: never.
  int maxFileAgeHours = 0;
  // The station's numbers after the phone of its config.bin record, dialled
  // in this order when the ones before do not connect. Written as one value,
  // the numbers separated by '|' (a character no modem dials).
  std::vector<std::string> otherPhones;
};

inline constexpr char kStationOptionsFileName[] = "stations.opt";

class StationOptionsTable {
 public:
  // The options of `login` (the defaults when it has no line).
  StationOptions For(const std::string& login) const;
  // Sets them, keeping the line's other pairs; a new login goes last.
  void Set(const std::string& login, const StationOptions& options);
  // Moves a line to another login (a station's login was edited); the
  // options already under `to`, if any, give way. False when `from` has no
  // line (nothing changes).
  bool Rename(const std::string& from, const std::string& to);

  // The file's text, and the table from such a text.
  std::string Format() const;
  static StationOptionsTable Parse(const std::string& text);

 private:
  struct Line {
    std::string login;
    std::vector<std::pair<std::string, std::string>> pairs;  // in file order
  };
  Line* Find(const std::string& login);
  const Line* Find(const std::string& login) const;

  std::vector<Line> lines_;
};

// The value names as the file and brenko-config spell them.
const char* SecureModeName(SecureMode mode);

// The option keys brenko-config sets: secure, sendOnAnswer, overdueWindows,
// maxFileAgeHours, otherPhones, and secured (which only takes 0: the program
// alone sets it, a user may make it forget).
bool IsStationOptionName(const std::string& name);
// False, with `error` set and `options` unchanged, for a value the key does
// not take.
bool SetStationOption(StationOptions& options, const std::string& name, const std::string& value,
                      std::string& error);
// "key=value" lines of every option.
std::vector<std::string> DescribeStationOptions(const StationOptions& options);

// The file in `programDir`. A missing file is an empty table (true); false
// when it exists but cannot be read.
bool LoadStationOptions(const char* programDir, StationOptionsTable& table);
// Replaces the file in one step (a new file, then the rename), so a reader
// or a failure meets the old table or the new, whole. `why`, when given,
// gets the reason of a failure. A caller that read the table to change it
// holds the directory's lock (directory_lock.h) from the load to here.
bool SaveStationOptions(const char* programDir, const StationOptionsTable& table, std::string* why = nullptr);

}  // namespace brenko
