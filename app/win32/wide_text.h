// The program's own texts for the W functions. They are CP1251 whatever
// the system's ANSI code page, so they are converted from 1251 explicitly;
// user texts (station fields, paths typed into the dialogs) are not passed
// through here but keep the ANSI code page, as config.bin and the peers do.
#pragma once
#include <string>

namespace brenko {

std::wstring Wide(const char* cp1251);

}  // namespace brenko
