// Where the key and the autostart entry live: the registry on Windows; on
// POSIX the program directory's own `key` file when it has one, else the
// user's configuration directory.
#pragma once
#include <string>

namespace brenko {

// Fills `key` (256 bytes) with the stored, scrambled key of the station in
// `programDir`; on first run creates the store with an empty key.
void LoadKey(const char* programDir, char key[256]);
// Stores the scrambled key, up to its first zero byte.
void StoreKey(const char* programDir, const char* key);
// Where that key is kept, for messages: a file path or a registry key.
std::string KeyStoreName(const char* programDir);
// Creates the autostart entry that starts `programPath` on `programDir`,
// or removes it.
void SetAutostart(bool enabled, const char* programPath, const char* programDir);

}  // namespace brenko
