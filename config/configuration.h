// The whole configuration of one program directory: key, settings and
// stations, loaded from and saved to its config.bin.
#pragma once

#include "config/config_file.h"
#include "config/records.h"
#include "config/station_table.h"

namespace brenko {

// What the program runs on. Built by the shell (or brenko-config, or a
// test) and handed to whatever reads or changes it.
struct Configuration {
  SettingsBlock settings{};
  StationTable stations;
  char encryptionKey[256] = {};  // the stored, scrambled form
  // The program's directory: config.bin and term.log always live here.
  char programDir[256] = {};

  // The stations a worker may use of `table`: the settings' count, within
  // what the table holds.
  int UsableCount(const StationList& table) const;
  // Replaces the table and keeps the settings' count with it.
  void UseStations(StationList stations);
};

// How config.bin looked when it was loaded. Start-up goes on in every case;
// brenko-config refuses to write over anything but a clean or new file.
enum class LoadResult {
  Loaded,      // a settings block and exactly the records it announces
  Empty,       // no configuration yet (a new or empty file)
  Unreadable,  // config.bin could not be opened
  Damaged,     // short, truncated, overlong, or scrambled with another key
};

// Start-up's load into `config` (its programDir set): the key from the
// store, then the settings block and the station table from config.bin,
// unscrambled. Damaged, truncated or foreign files never leave a record
// undefined; a count of 0 or less (or no file) gives one blank station.
LoadResult LoadConfiguration(Configuration& config, const ConfigErrorSink& errors);
// The same, holding the directory's lock shared (directory_lock.h) so the
// key and config.bin come from one save, not from a save half done. A lock
// held too long by another does not keep the program from its files: each
// one is still read whole.
LoadResult LoadUnderLock(Configuration& config, const ConfigErrorSink& errors);

// The settings dialog's save order: key, autostart, settings block, then
// the station table, all scrambled with `config.encryptionKey`. False when
// the settings block or the station records could not be written whole.
// The autostart entry names the running program file.
bool SaveConfiguration(Configuration& config, const ConfigErrorSink& errors);
// The same, with the autostart entry naming `programPath` (brenko-config
// saves for the program beside config.bin, not for itself).
bool SaveConfiguration(Configuration& config, const char* programPath, const ConfigErrorSink& errors);

}  // namespace brenko
