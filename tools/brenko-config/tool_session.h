// One run of brenko-config on one program directory: opening its
// configuration, saving it, and reporting to the user.
#pragma once
#include <memory>
#include <string>

#include "config/configuration.h"
#include "config/station_options.h"
#include "platform/update_lock.h"

namespace brenko {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;  // config.bin or the key store failed us
inline constexpr int kExitBadInput = 2;   // the command line or the typed input was wrong

// Prints a CP1251 line on standard output in the terminal's encoding.
void PrintLine(const std::string& cp1251);
// Prints "brenko-config: message" on standard error; returns `code`.
int Fail(int code, const std::string& cp1251);

// Why Open failed, for a command whose exit status tells them apart.
enum class OpenFailure { None, Unreadable, Damaged };

class ToolSession {
 public:
  // `dir`: the program directory in CP1251.
  explicit ToolSession(std::string dir) : dir_(std::move(dir)) {}
  // Loads key, settings and stations into `config`. False (the reason already
  // printed) when the directory or its config.bin cannot be used; a file
  // that is damaged or scrambled with another key is never written over.
  // From here to the session's end it holds the directory's lock: a command
  // that changes files takes it exclusive (its saves then replace what it
  // read, with nobody's change in between), one that only reads, shared.
  bool Open(LockKind kind = LockKind::Exclusive);
  // Saves in the settings dialog's order; false (reason printed) on failure.
  bool Save();

  // stations.opt into `options` (after Open); false (reason printed) when
  // it exists but cannot be read.
  bool OpenOptions();
  bool SaveOptions();

  const std::string& dir() const { return dir_; }
  OpenFailure openFailure() const { return openFailure_; }
  // True when the directory holds no configuration yet.
  bool fresh() const { return fresh_; }

  Configuration config;
  StationOptionsTable options;

 private:
  std::string dir_;
  bool fresh_ = false;
  OpenFailure openFailure_ = OpenFailure::None;
  std::unique_ptr<UpdateLock> lock_;
};

}  // namespace brenko
