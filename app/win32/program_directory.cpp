/*
 * Cuts a path at its last backslash; `dir` is written only on success.
 */
#include "app/win32/program_directory.h"

#include <cctype>
#include <cstring>

namespace brenko {

bool ProgramDirectoryOf(const char* programPath, char* dir, int size) {
  const char* last = std::strrchr(programPath, '\\');
  if (!last) return false;
  size_t length = size_t(last - programPath);
  bool bareDrive = length == 2 && programPath[1] == ':' &&
                   std::isalpha(static_cast<unsigned char>(programPath[0]));
  // For "C:\a.exe" the length goes from 2 to 3; "C:" alone would mean the drive's current
  // directory.
  if (bareDrive) length = 3;
  if (size <= 0 || length + 1 > size_t(size)) return false;
  std::memcpy(dir, programPath, length);
  dir[length] = 0;
  return true;
}

}  // namespace brenko
