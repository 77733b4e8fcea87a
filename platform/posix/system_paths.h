// Where the system keeps what the program looks for: the user's
// configuration directory and the program's own file, both in the system's
// own spelling (UTF-8).
#pragma once
#include <string>

namespace brenko {

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config when HOME is
// one; empty when neither is known (a relative path would depend on the
// directory the program was started in).
std::string XdgConfigHome();

// The program file's full path (/proc/self/exe); empty when it cannot be read.
std::string ProgramSystemPath();

}  // namespace brenko
