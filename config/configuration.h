// Loading and saving the whole configuration: key, settings and stations.
#pragma once

#include "config/records.h"
#include "config/station_table.h"

// How config.bin looked when it was loaded. Start-up goes on in every case;
// brenko-config refuses to write over anything but a clean or new file.
enum class LoadResult {
  Loaded,      // a settings block and exactly the records it announces
  Empty,       // no configuration yet (a new or empty file)
  Unreadable,  // config.bin could not be opened
  Damaged,     // short, truncated, overlong, or scrambled with another key
};

// Start-up's load into `app`: the key from the store, then the settings
// block and the station table from config.bin, unscrambled. Damaged,
// truncated or foreign files never leave a record undefined; a count of 0 or
// less (or no file) gives one blank station.
LoadResult LoadConfiguration();

// The settings dialog's save order: key, autostart, settings block, then
// the station table, all scrambled with `app.encryptionKey`. False when
// the settings block or the station records could not be written whole.
// The autostart entry names the running program file.
bool SaveConfiguration();
// The same, with the autostart entry naming `programPath` (brenko-config
// saves for the program beside config.bin, not for itself).
bool SaveConfiguration(const char* programPath);
