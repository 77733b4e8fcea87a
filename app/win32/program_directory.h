// The program's directory from the program file's full path.
#pragma once

namespace brenko {

// The path up to its last backslash; a program in a drive's root keeps the
// backslash ("C:\"), so that the directory is the root itself. False when
// the path has no backslash or the directory does not fit `size` bytes.
bool ProgramDirectoryOf(const char* programPath, char* dir, int size);

}  // namespace brenko
