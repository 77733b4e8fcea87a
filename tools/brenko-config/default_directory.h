// The program directory brenko-config works on when --dir names none: the
// one the station's program of this system uses by default.
#pragma once
#include <string>

namespace brenko {

// The directory (CP1251) in `dir`; false, the reason told, when there is none.
bool DefaultDirectory(std::string& dir);

}  // namespace brenko
