// What the check asks the system about directories, as the user running it
// (under ExecStartPre=, the service's user) would meet them.
#pragma once
#include <string>

namespace brenko {

// True when this user may create and remove files in `dir` (CP1251).
bool MayWriteDirectory(const char* dir);
// "user:group" of this user, for messages.
std::string CurrentUserText();
// True when two directory texts (CP1251) lead to one directory: the same
// after links, `.` and `..` are resolved, or the same text when one of
// them cannot be resolved.
bool SameDirectory(const char* a, const char* b);

}  // namespace brenko
