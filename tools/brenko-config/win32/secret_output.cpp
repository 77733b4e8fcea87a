#include "tools/brenko-config/secret_output.h"

#include <windows.h>
// After windows.h, which they build on.
#include <aclapi.h>

#include <vector>

namespace brenko {

namespace {

// The user this process runs as, in `buffer` (a TOKEN_USER); null when the
// token cannot be read.
PSID CurrentUser(std::vector<BYTE>& buffer) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer.resize(size);
  const bool read = size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  CloseHandle(token);
  return read ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid : nullptr;
}

// The file's rights become one entry, full access for the current user,
// and none are inherited from its directory any more: no other account, the
// administrators' included, is let in by the file's own rights. The shell
// opened standard output to write, not to change its rights: a second
// handle asks for that, and to read them, which setting them takes (its
// owner may always do both).
bool RestrictToCurrentUser(HANDLE output) {
  std::vector<BYTE> user;
  PSID sid = CurrentUser(user);
  if (!sid) return false;
  HANDLE file = ReOpenFile(output, WRITE_DAC | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (file == INVALID_HANDLE_VALUE) return false;
  EXPLICIT_ACCESSA access{};
  access.grfAccessPermissions = GENERIC_ALL;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_USER;
  access.Trustee.ptstrName = static_cast<LPSTR>(sid);
  PACL acl = nullptr;
  DWORD result = SetEntriesInAclA(1, &access, nullptr, &acl);
  if (result == ERROR_SUCCESS) {
    result = SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                             nullptr, nullptr, acl, nullptr);
    LocalFree(acl);
  }
  CloseHandle(file);
  return result == ERROR_SUCCESS;
}

}  // namespace

SecretOutput PrepareSecretOutput() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  switch (GetFileType(out)) {
    case FILE_TYPE_CHAR: return SecretOutput::Terminal;
    case FILE_TYPE_DISK: return RestrictToCurrentUser(out) ? SecretOutput::File : SecretOutput::Other;
    default: return SecretOutput::Other;
  }
}

bool WriteSecretOutput(const std::string& bytes) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  return WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

}  // namespace brenko
