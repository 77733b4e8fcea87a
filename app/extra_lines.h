// The station's lines after the first (lines.opt beside config.bin): each
// a link of its own on its port, handed to the scheduler. Read at start;
// a change takes effect at the next start.
#pragma once

namespace brenko {

struct Program;

// Opens every line of lines.opt on a new link like the program's own
// (its offer, its clock, its directory), writing into term.log with each
// line marked. A port that will not open is told as line 1's is; the line
// stays, its answer thread looking for the port as line 1's does.
void OpenExtraLines(Program& program);

}  // namespace brenko
