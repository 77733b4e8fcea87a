// The Windows half of the inbox alert: the tray icon blinks on timer 2
// while an inbox holds files, and the menu opens that inbox.
#pragma once
#include <windows.h>

namespace brenko {

inline constexpr UINT_PTR kBlinkTimer = 2;
inline constexpr UINT kBlinkPeriodMs = 170;

// The alert started: timer 2 runs; the icon changes at its first tick.
void StartBlinking();
// The alert ended: timer 2 stops and the icon at rest comes back.
void StopBlinking();
// One tick of timer 2: the next of the ten frames, 2 to 11, after the one
// shown last (also across alerts).
void BlinkStep();
struct Configuration;

// Opens the inbox of station `index` (the one the last check found) in the
// shell.
void OpenInbox(const Configuration& config, int index);

}  // namespace brenko
