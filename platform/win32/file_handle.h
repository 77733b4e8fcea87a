// A FileHandle over a system handle opened elsewhere in the platform code.
#pragma once
#include <windows.h>

#include <memory>

#include "platform/files.h"

namespace brenko {

// Takes `h` over: the FileHandle closes it.
std::unique_ptr<FileHandle> FileOfHandle(HANDLE h);

}  // namespace brenko
