// Zeroing of keys and passwords once they are no longer needed, in a way the
// optimiser may not drop as a dead store.
#pragma once
#include <cstddef>

namespace brenko {

void WipeSecret(void* data, size_t size);

}  // namespace brenko
