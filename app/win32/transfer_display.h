// The file on the line as the Windows shell shows it: in the tray icon's
// tip and as the status panel's newest entry, which is never stored with
// the panel's text nor logged. The workers report it; the main thread
// shows it.
#pragma once
#include <string>

namespace brenko {

// Any thread: the texts to show for the file on the line now (CP1251). The
// caller never waits for the main thread: the texts are left here and the
// main thread is asked to show them.
void ShowTransfer(const std::string& tip, const std::string& panelEntry);
// Any thread: no file is on the line any more; the plain tip and panel
// come back.
void EndTransfer();
// Main thread: shows the texts as they stand now (the answer to the
// request the two above post).
void RefreshTransfer();
// The panel's entry for the file on the line; empty when there is none.
std::string TransferPanelEntry();

}  // namespace brenko
