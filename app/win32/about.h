// The About dialog (resource 106).
#pragma once

namespace brenko {

// Shows it modally, owned by the main window; returns when it is closed.
void ShowAbout();

}  // namespace brenko
