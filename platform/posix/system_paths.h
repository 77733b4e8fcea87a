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

// The station file `name` ("key", "ports") of the program directory
// `programDir` (CP1251): that directory's own file when it has one, so a
// station can be kept whole in its directory (a service's is), else
// brenko-terminal/NAME in the user's configuration directory (empty when
// that is not known). In the system's spelling.
std::string StationFilePath(const char* programDir, const char* name);

// The program file's full path (/proc/self/exe); empty when it cannot be read.
std::string ProgramSystemPath();

}  // namespace brenko
