// What a running station does when asked to reload (SIGHUP on POSIX):
// term.log is opened anew by its name (after a rotation) and config.bin is
// read again, between calls only.
#pragma once

namespace brenko {

struct Program;

// False while a call is on or a caller is served: ask again at a later
// tick. A config.bin that cannot be read leaves the loaded one in force.
bool ReloadBetweenCalls(Program& program);

}  // namespace brenko
