// Why an inbox can never take a file announced by a header, or nothing.
#pragma once
#include <cstdint>
#include <string>

namespace brenko {

// The line the receiver logs when it refuses the file; null when it may take it.
const char* WhyRefused(const std::string& inboxDir, const std::string& name, int64_t size);

}  // namespace brenko
