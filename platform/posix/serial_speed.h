// Baud rates as termios knows them.
#pragma once
#include <termios.h>

#include <cstdint>

// The termios speed nearest to `baud` (Windows accepts any rate, termios
// only its fixed set; pseudo-terminals ignore the speed altogether).
speed_t NearestTermiosSpeed(uint32_t baud);
