// Loading and saving the whole configuration: key, settings and stations.
#pragma once

#include "config/records.h"
#include "config/station_table.h"

// Start-up's load into `app`: the key from the store, then the settings
// block and the station table from config.bin, unscrambled. Damaged,
// truncated or foreign files never leave a record undefined; a count of 0 or
// less (or no file) gives one blank station.
void LoadConfiguration();

// The settings dialog's save order: key, autostart, settings block, then
// the station table, all scrambled with `app.encryptionKey`. False when
// the settings block could not be written (the stations are then not).
bool SaveConfiguration();
