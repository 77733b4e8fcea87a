#include "app/reload.h"

#include <cstring>
#include <string>

#include "app/program.h"
#include "sched/journal_text.h"

namespace brenko {

namespace {

// The new settings, key and stations in place of the old. Workers hold
// snapshots of the table; the settings are read at the start of each call
// and each wait, and no call is on now.
void TakeConfiguration(Configuration& into, const Configuration& fresh) {
  into.settings = fresh.settings;
  std::memcpy(into.encryptionKey, fresh.encryptionKey, sizeof into.encryptionKey);
  into.stations.Replace(*fresh.stations.Snapshot());
}

bool SamePort(const SettingsBlock& a, const SettingsBlock& b) {
  return std::memcmp(a.portName, b.portName, sizeof a.portName) == 0 &&
         std::memcmp(a.commConfig, b.commConfig, sizeof a.commConfig) == 0;
}

}  // namespace

bool ReloadBetweenCalls(Program& program) {
  if (program.scheduler.AnyLineBusy()) return false;
  Configuration& config = program.config;
  Configuration fresh;
  std::memcpy(fresh.programDir, config.programDir, sizeof fresh.programDir);
  LoadResult result = LoadUnderLock(fresh, program.ConfigErrors());
  if (result == LoadResult::Loaded || result == LoadResult::Empty) {
    if (!SamePort(config.settings, fresh.settings))
      program.frontEnd.Journal(JournalLevel::Warning, "the port's settings changed: they take effect at the next start");
    TakeConfiguration(config, fresh);
    program.frontEnd.Journal(JournalLevel::Info, "config.bin read again: " +
                                                     Counted(config.stations.Count(), "station", "stations"));
  } else {
    program.frontEnd.Journal(JournalLevel::Error,
                             "config.bin could not be read again; the configuration loaded before stays");
  }
  if (!program.link.ReopenLog(config.settings.keepLog != 0))
    program.frontEnd.Journal(JournalLevel::Error, "term.log cannot be opened");
  program.link.LogLine("Настройки перечитаны");
  return true;
}

}  // namespace brenko
