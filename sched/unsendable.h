// Outbox files that no call can ever deliver, and why. The scan passes over
// them (a failure certain to repeat would cost a call every retry pause for
// ever and hold back the files behind it), and `brenko-config check` lists
// them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace brenko {

// The longest outbox path a call takes (outgoingPath's room without its NUL).
inline constexpr size_t kMaxOutgoingPath = 259;

enum class Unsendable { No, PathTooLong, NameTooLong, NameRefused, TooLarge };

// For the file at `fullPath`, bare name `name`, `size` bytes.
Unsendable WhyUnsendable(const std::string& fullPath, const std::string& name, int64_t size);
// The scan's log line for it, up to the path that follows.
const char* PassedOverText(Unsendable why);

}  // namespace brenko
