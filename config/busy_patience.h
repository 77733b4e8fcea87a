// How long config.bin and stations.opt wait for another holder.
#pragma once

namespace brenko {

// A save or a load holds either file for a few milliseconds; a holder that
// keeps it this long is another program (a scanner that opened the new
// file, say), and waiting longer helps nobody. Both files are written the
// same way by the same two programs, so both wait alike.
inline constexpr int kConfigBusyPatienceMs = 3000;

}  // namespace brenko
