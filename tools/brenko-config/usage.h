// The --help text of brenko-config.
#pragma once
#include <cstdio>

namespace brenko {

void PrintUsage(std::FILE* out);

}  // namespace brenko
