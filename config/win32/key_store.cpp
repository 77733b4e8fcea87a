// The key and the autostart entry in the registry: the key is the default
// value of HKCU "Software\BrenkoTerminal\BinValue", written and read with the
// old-style value calls; autostart is the value "Terminal" of HKLM's Run key.
// Registry failures are never reported.
#include "config/key_store.h"

#include <windows.h>

#include <cstring>

namespace brenko {

namespace {

const char kProgramKey[] = "Software\\BrenkoTerminal";
const char kKeySubkey[] = "BinValue";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kRunValue[] = "Terminal";
constexpr LONG kKeyReadLimit = 255;  // bytes, the terminating zero included

void WriteKeyValue(HKEY programKey, const char* key) {
  // RegSetValueA takes the length from the text itself.
  RegSetValueA(programKey, kKeySubkey, REG_SZ, key, DWORD(std::strlen(key)));
}

}  // namespace

// The registry is the user's, whatever the program directory.
void LoadKey(const char*, char key[256]) {
  std::memset(key, 0, 256);
  HKEY programKey;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &programKey) == ERROR_SUCCESS) {
    LONG size = kKeyReadLimit;
    // A missing or over-long value leaves no partial text behind.
    if (RegQueryValueA(programKey, kKeySubkey, key, &size) != ERROR_SUCCESS)
      std::memset(key, 0, 256);
    key[kKeyReadLimit] = 0;
    RegCloseKey(programKey);
    return;
  }
  // First run: the store is created holding the empty key.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                      &programKey, nullptr) != ERROR_SUCCESS)
    return;
  WriteKeyValue(programKey, "");
  RegCloseKey(programKey);
}

void StoreKey(const char*, const char* key) {
  HKEY programKey;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                      &programKey, nullptr) != ERROR_SUCCESS)
    return;
  WriteKeyValue(programKey, key);
  RegCloseKey(programKey);
}

std::string KeyStoreName(const char*) { return std::string("HKEY_CURRENT_USER\\") + kProgramKey; }

// The entry names the program file alone: it finds its directory itself.
void SetAutostart(bool enabled, const char* programPath, const char*) {
  HKEY run;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &run) != ERROR_SUCCESS) return;
  if (enabled)
    RegSetValueExA(run, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(programPath),
                   DWORD(std::strlen(programPath) + 1));
  else
    RegDeleteValueA(run, kRunValue);
  RegCloseKey(run);
}

}  // namespace brenko
