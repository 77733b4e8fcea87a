// The --help text of brenko-config.
#pragma once
#include <cstdio>

void PrintUsage(std::FILE* out);
