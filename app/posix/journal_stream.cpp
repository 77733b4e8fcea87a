/*
 * Compares the device and inode named in the environment with those of descriptor 2; an unset
 * variable, unparsable text or a failed fstat gives false.
 */
#include "app/posix/journal_stream.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace brenko {

bool StandardErrorIsJournal() {
  const char* named = std::getenv("JOURNAL_STREAM");
  if (!named) return false;
  unsigned long long device = 0, inode = 0;
  if (std::sscanf(named, "%llu:%llu", &device, &inode) != 2) return false;
  struct stat st {};
  if (fstat(2, &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == device && static_cast<unsigned long long>(st.st_ino) == inode;
}

}  // namespace brenko
