// A FileHandle over a descriptor opened elsewhere in the platform code.
#pragma once
#include <memory>

#include "platform/files.h"

namespace brenko {

// Takes `fd` over: the handle closes it.
std::unique_ptr<FileHandle> FileOfDescriptor(int fd);

}  // namespace brenko
