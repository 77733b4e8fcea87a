// A tool's portable code is portable too.
#include <unistd.h>
