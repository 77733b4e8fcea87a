// The settings dialog and the stations dialog (Windows only; the headless
// build is configured with brenko-config).
#pragma once
#include <windows.h>

#include "config/configuration.h"

namespace brenko {

// Shows the settings dialog modally over `config`, owned by the main
// window; returns when it closes. config.bin's failures go to `errors`.
void ShowSettingsDialog(Configuration& config, const ConfigErrorSink& errors);
// Shows the stations dialog modally over the live table of `config`, owned
// by `owner`, at the first station; returns when it closes.
void ShowStationsDialog(HWND owner, Configuration& config);

}  // namespace brenko
