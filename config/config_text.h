// The text of a file beside config.bin that its writers replace whole
// (stations.opt, program.opt, pairs.key).
#pragma once
#include <string>

namespace brenko {

// Reads the whole file, waiting out a save in progress; a missing file is
// empty text. False when it is there but cannot be read.
bool ReadConfigText(const std::string& path, std::string& text);

}  // namespace brenko
