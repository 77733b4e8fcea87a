// Keeps the newest status entry in sight: entries that wrap would push it
// below the panel's bottom edge.
#pragma once
#include <windows.h>

#include <string>

namespace brenko {

// `text` (entries each followed by " \n ") less as many of its oldest
// entries as must go for the newest to fit in `panel`, measured with the
// panel's font and width as the static control draws it. The newest entry
// always stays, also when it does not fit alone.
std::wstring NewestEntriesThatFit(HWND panel, const std::wstring& text);

}  // namespace brenko
