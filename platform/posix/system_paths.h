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
// that is not known). A directory that belongs to another user (the
// superuser configuring a service's) takes that user's
// ~/.config/brenko-terminal/NAME when it exists, else its own NAME, which
// is then where a new one is made. In the system's spelling.
std::string StationFilePath(const char* programDir, const char* name);

// The program directory when none is named: $XDG_DATA_HOME/brenko-terminal
// when that is an absolute path, else ~/.local/share/brenko-terminal; empty
// when neither is known. Never the program file's own directory, which for
// an installed program is a system one (/usr/bin).
std::string DefaultProgramDirectory();

// Creates `dir` and whatever of its parents is missing (mode 0700); false
// when it cannot be made.
bool MakeDirectoryPath(const std::string& dir);

// The program file's full path (/proc/self/exe); empty when it cannot be read.
std::string ProgramSystemPath();

}  // namespace brenko
