#include "tools/brenko-config/secret_output.h"

#include <windows.h>

namespace brenko {

SecretOutput PrepareSecretOutput() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  switch (GetFileType(out)) {
    case FILE_TYPE_CHAR: return SecretOutput::Terminal;
    case FILE_TYPE_DISK: return SecretOutput::File;
    default: return SecretOutput::Other;
  }
}

bool WriteSecretOutput(const std::string& bytes) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  return WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

}  // namespace brenko
