// The settings dialog and the stations dialog (Windows only; the headless
// build is configured with brenko-config). No Windows types here: the
// stations dialog's owner is passed as an opaque window handle.
#pragma once

// Shows the settings dialog modally, owned by the main window; returns when
// it closes.
void ShowSettingsDialog();
// Shows the stations dialog modally, owned by `owner` (an HWND), at the
// first station; returns when it closes.
void ShowStationsDialog(void* owner);
