// pairs.key beside config.bin, or in program.opt's pairKeysDir (a share
// that several hosts serving one station set use alike): the keys this
// station holds for its secure calls with each far station it is paired
// with (by login). A secret: the file is its owner's alone (or its group's,
// when it replaces one of that mode) and scrambled with the station's key
// like config.bin; nothing of it is logged or shown.
//
// Every change is a read, a change and a write under the lock of
// pairs.key.lock beside it (platform/station_lock.h), held for that alone,
// so two hosts or lines storing at once lose neither's entry; the file is
// replaced in one step, so a reader without the lock sees the old table or
// the new.
//
// Before scrambling:
//   "BrPK" | version (1) | entries (2, LE)
//   per entry: login length (1) | login (CP1251) | flags (1: bit 0 the
//              password-derived key is held too) | keys (1) | keys * 32
//   CRC-32 of all the bytes before it (4, LE)
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brenko {

inline constexpr char kPairKeysFileName[] = "pairs.key";

struct PairKeyEntry {
  bool password = true;  // the defaults: not paired
  std::vector<std::array<uint8_t, 32>> keys;
  bool Paired() const { return !password; }
};

using PairKeyTable = std::map<std::string, PairKeyEntry>;

// program.opt's pairKeysDir of `programDir`, or `programDir` itself.
std::string PairKeysDir(const char* programDir);
std::string PairKeysPath(const char* programDir);
// An absent file is an empty table. False, with `why`, when it cannot be
// read or is not one (another station's key, damage).
bool LoadPairKeys(const char* programDir, const char* scrambleKey, PairKeyTable& table, std::string& why);

// Loads the table under the lock and hands it to `change`, which returns
// whether there is anything to write; then writes it. False, with `why`,
// when the lock is not had within `patienceMs`, or the file cannot be read
// or written (nothing changes then).
using PairKeyChange = std::function<bool(PairKeyTable&)>;
bool UpdatePairKeys(const char* programDir, const char* scrambleKey, const PairKeyChange& change, std::string& why,
                    int patienceMs);

// After the station's key changed (the settings dialog, brenko-config key):
// the file scrambled again under the new one. True when there is none.
bool RescramblePairKeys(const char* programDir, const char* oldKey, const char* newKey, std::string& why);

// The table's bytes, unscrambled; Parse false when they are not a table.
std::string FormatPairKeys(const PairKeyTable& table);
bool ParsePairKeys(const std::string& bytes, PairKeyTable& table);

}  // namespace brenko
