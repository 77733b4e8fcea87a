// A line read from standard input, as the commands take it.
#pragma once
#include <string>

namespace brenko {

// Drops the CRs and LFs that end a line read from a console or a pipe.
inline void DropLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

}  // namespace brenko
