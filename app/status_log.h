// The status panel: the six newest entries, each followed by " \n ".
#pragma once

inline constexpr int kStatusCapacity = 260;  // 259 characters and the zero
inline constexpr int kStatusEntries = 6;

// Composes the panel text that follows `current` once `entry` is added:
// the oldest entry goes when six are there, and further old entries go
// until the new one fits in 259 characters. An entry that cannot fit even
// alone is cut at the panel's end.
void ComposeStatus(const char* current, const char* entry, char out[kStatusCapacity]);

// Adds an entry to the panel and tells the front end. Any thread.
void ShowStatus(const char* text);
// The panel's current text (tests, and shells that redraw it).
void CurrentStatus(char out[kStatusCapacity]);
