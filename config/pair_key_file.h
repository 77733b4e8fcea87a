// pairs.key beside config.bin: the keys this station holds for its secure
// calls with each far station it is paired with (by login). A secret: the
// file is its owner's alone and scrambled with the station's key like
// config.bin; nothing of it is logged or shown.
//
// Before scrambling:
//   "BrPK" | version (1) | entries (2, LE)
//   per entry: login length (1) | login (CP1251) | flags (1: bit 0 the
//              password-derived key is held too) | keys (1) | keys * 32
//   CRC-32 of all the bytes before it (4, LE)
#pragma once
#include <array>
#include <cstdint>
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

std::string PairKeysPath(const char* programDir);
// An absent file is an empty table. False, with `why`, when it cannot be
// read or is not one (another station's key, damage).
bool LoadPairKeys(const char* programDir, const char* scrambleKey, PairKeyTable& table, std::string& why);
bool SavePairKeys(const char* programDir, const char* scrambleKey, const PairKeyTable& table, std::string& why);

// After the station's key changed (the settings dialog, brenko-config key):
// the file scrambled again under the new one. True when there is none.
bool RescramblePairKeys(const char* programDir, const char* oldKey, const char* newKey, std::string& why);

// The table's bytes, unscrambled; Parse false when they are not a table.
std::string FormatPairKeys(const PairKeyTable& table);
bool ParsePairKeys(const std::string& bytes, PairKeyTable& table);

}  // namespace brenko
