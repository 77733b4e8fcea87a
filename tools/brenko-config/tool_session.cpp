// Opening and saving the configuration of one program directory for
// brenko-config, with the program's own loading and saving.
#include "tools/brenko-config/tool_session.h"

#include <cstdio>
#include <cstring>

#include "config/config_file.h"
#include "config/configuration.h"
#include "config/directory_lock.h"
#include "config/key_store.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "tools/brenko-config/program_file.h"
#include "tools/brenko-config/terminal_text.h"

namespace brenko {

namespace {

// Start-up's state when there is no config.bin yet; loading is not used
// then, since it would create the file even for a command that fails.
void LoadDefaults(Configuration& config) {
  LoadKey(config.programDir, config.encryptionKey);
  config.settings = SettingsBlock{};
  config.UseStations(StationList(1, StationRecord{}));
}

// A running program read config.bin and the key when it started and keeps
// them: what was just written is not what it acts on yet.
void NoteChangeNotInForce() {
  Fail(0, "note: a running brenko-terminal holds this directory: it takes the change at its next"
          " reload (kill -HUP with its process id, or systemctl reload brenko-terminal) or restart");
}

// The program's message boxes become lines on standard error.
void ReportFileError(const char* text) { Fail(0, text); }

}  // namespace

void PrintLine(const std::string& cp1251) {
  std::string text = ToTerminal(cp1251) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int Fail(int code, const std::string& cp1251) {
  std::string text = "brenko-config: " + ToTerminal(cp1251) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  return code;
}

bool ToolSession::Open(LockKind kind) {
  openFailure_ = OpenFailure::Unreadable;  // until it is known otherwise
  char path[256];
  if (dir_.size() >= sizeof config.programDir || !ConfigFilePath(dir_.c_str(), path)) {
    Fail(0, "the directory path is too long for config.bin: " + dir_);
    return false;
  }
  if (!IsDirectory(dir_.c_str())) {
    Fail(0, "no such directory: " + dir_);
    return false;
  }
  std::strcpy(config.programDir, dir_.c_str());
  std::string why;
  if (!lock_ && !(lock_ = LockProgramDirectory(config.programDir, kind, why))) {
    Fail(0, why);
    return false;
  }
  if (!PathExists(path)) {
    fresh_ = true;
    LoadDefaults(config);
    openFailure_ = OpenFailure::None;
    return true;
  }
  switch (LoadConfiguration(config, ReportFileError)) {
    case LoadResult::Loaded:
      openFailure_ = OpenFailure::None;
      return true;
    case LoadResult::Empty:
      fresh_ = true;
      openFailure_ = OpenFailure::None;
      return true;
    case LoadResult::Unreadable:
      Fail(0, std::string("cannot read ") + path);
      return false;
    case LoadResult::Damaged:
      openFailure_ = OpenFailure::Damaged;
      Fail(0, std::string(path) + " is damaged, cut short, or scrambled with another key than the one in " +
                  KeyStoreName(config.programDir) +
                  "; nothing was written (restore it, or remove it to start afresh)");
      return false;
  }
  return false;
}

bool ToolSession::Save() {
  std::string program = StationProgramFile(dir_);
  if (program.size() >= 255) program.clear();  // no autostart entry for an unusable path
  if (SaveConfiguration(config, program.c_str(), ReportFileError)) {
    if (config.settings.autoStart && ServiceUnitInstalled())
      Fail(0, "note: this system runs the station as the brenko-terminal service; "
              "`systemctl enable --now brenko-terminal` starts it at boot (autoStart only starts it "
              "when a user logs on to a desktop)");
    if (InstanceLockHeld(dir_.c_str())) NoteChangeNotInForce();
    return true;
  }
  char path[256] = {};
  ConfigFilePath(dir_.c_str(), path);
  Fail(0, std::string("cannot write ") + path);
  return false;
}

bool ToolSession::OpenOptions() {
  if (LoadStationOptions(dir_.c_str(), options)) return true;
  Fail(0, "cannot read " + JoinPath(dir_, kStationOptionsFileName));
  return false;
}

bool ToolSession::SaveOptions() {
  std::string why;
  if (SaveStationOptions(dir_.c_str(), options, &why)) {
    if (InstanceLockHeld(dir_.c_str())) NoteChangeNotInForce();
    return true;
  }
  Fail(0, "cannot write " + JoinPath(dir_, kStationOptionsFileName) + (why.empty() ? "" : ": " + why));
  return false;
}

}  // namespace brenko
