// Where the key and the autostart entry live: the registry on Windows, the
// user's configuration directory on POSIX.
#pragma once

namespace brenko {

// Fills `key` (256 bytes) with the stored, scrambled key; on first run
// creates the store with an empty key.
void LoadKey(char key[256]);
// Stores the scrambled key, up to its first zero byte.
void StoreKey(const char* key);
// Creates the autostart entry for `programPath`, or removes it.
void SetAutostart(bool enabled, const char* programPath);

}  // namespace brenko
