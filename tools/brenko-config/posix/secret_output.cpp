/*
 * Sends secret bytes to standard output; PrepareSecretOutput comes first, so that a terminal can
 * be refused and a regular file limited to its owner before anything is written.
 */
#include "tools/brenko-config/secret_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace brenko {

SecretOutput PrepareSecretOutput() {
  if (isatty(STDOUT_FILENO)) return SecretOutput::Terminal;
  struct stat st {};
  if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return SecretOutput::Other;
  return fchmod(STDOUT_FILENO, S_IRUSR | S_IWUSR) == 0 ? SecretOutput::File : SecretOutput::Other;
}

bool WriteSecretOutput(const std::string& bytes) {
  // Text still buffered in stdout goes out first, since write bypasses that buffer.
  std::fflush(stdout);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    // write may take only part of the bytes, so the loop carries on from `done`.
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace brenko
