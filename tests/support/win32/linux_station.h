// The headless Linux program as the other station of a Wine test, on the
// simulated line scripts/wine-run sets up when the Linux build is there:
// COM3 (number 5553) for the Windows side, COM4 (number 5554) for this
// station. It runs in a directory of its own under /tmp and is stopped by
// its process id.
#pragma once
#include <string>
#include <vector>

#include "config/records.h"

namespace wine_test {

// A station record that calls `phone` and logs in as branch/secret, any
// time of day.
brenko::StationRecord Peer(const char* name, const char* phone, const std::string& inbox,
                           const std::string& outbox);
// Settings for a station on the line: tone dialing, a check every second,
// answering at the first ring, the log kept.
brenko::SettingsBlock LineSettings(const char* port, int retryPause);

class LinuxStation {
 public:
  // Makes the station's directory, with in/ and out/, under a new root;
  // the program is the Linux build's in `sourceDir` (Unix path).
  explicit LinuxStation(const std::string& sourceDir);
  // Stops the program; the files stay for a look when `keepFiles` was set.
  ~LinuxStation();
  LinuxStation(const LinuxStation&) = delete;
  LinuxStation& operator=(const LinuxStation&) = delete;

  // Why no station can run ("" when it can): no modemsim line, no Linux
  // build, or the directories could not be made.
  const std::string& unavailable() const { return unavailable_; }
  // The new root (Unix path), for the test's own directories beside the
  // station's.
  const std::string& root() const { return root_; }
  // The station's directory (Unix path): config.bin, in/, out/, term.log.
  std::string dir() const { return root_ + "/linux"; }
  // Writes its config.bin and starts it; true once it shows its banner.
  bool Start(const std::vector<brenko::StationRecord>& table, const brenko::SettingsBlock& settings);
  // Standard output and error so far, for a failure's message.
  std::string Output() const;
  void KeepFiles() { keepFiles_ = true; }

 private:
  std::string unavailable_, root_, program_;
  bool keepFiles_ = false;
};

}  // namespace wine_test
