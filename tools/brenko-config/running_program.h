// Whether a running brenko-terminal holds a program directory, so that a
// change written there is known not to be in force yet.
#pragma once
#include <string>

namespace brenko {

// True when the directory's lock file is locked: the headless program holds
// it for as long as it runs. The file is never created here.
bool ProgramHoldsDirectory(const std::string& dir);

}  // namespace brenko
