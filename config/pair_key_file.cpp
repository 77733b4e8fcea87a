/*
 * Packs the pair keys into bytes that end in a checksum, scrambles them and replaces the file with
 * the result; loading undoes this in reverse. A change runs as lock, load, change, save under one
 * lock, which the load and save steps do not take themselves, so code that saves must already hold
 * it. The checksum is taken before scrambling, so a wrong key normally shows up as a failed parse.
 */
#include "config/pair_key_file.h"

#include <zlib.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "config/busy_patience.h"
#include "config/config_text.h"
#include "config/program_options.h"
#include "config/scramble.h"
#include "platform/files.h"
#include "platform/station_lock.h"

namespace brenko {

namespace {

constexpr char kMagic[4] = {'B', 'r', 'P', 'K'};
constexpr uint8_t kVersion = 1;

uint32_t Crc(const std::string& b) {
  return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(b.data()), uInt(b.size())));
}

// Lowest byte first: 300 in two bytes goes out as 0x2C, 0x01.
void PutLe(std::string& out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}

// The caller makes sure that n bytes are there. Without the uint8_t cast a byte from 0x80 up could
// be sign-extended and set the bits above it.
uint32_t GetLe(const std::string& in, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(uint8_t(in[at + i])) << (8 * i);
  return v;
}

// Saving and loading both call this, as the scrambling undoes itself. A null or empty key leaves
// the bytes plain.
void Scramble(std::string& bytes, const char* key) {
  if (key && *key && !bytes.empty()) ScrambleBlock(bytes.data(), key, int32_t(bytes.size()));
}

// Another holder keeps the lock for one read and one write: a retry every
// 10 ms finds it free soon after.
std::unique_ptr<StationLock> LockPairKeys(const char* programDir, int patienceMs, std::string& why) {
  // The lock has a file of its own because each save replaces the key file itself.
  const std::string path = PairKeysPath(programDir) + ".lock";
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
  for (;;) {
    std::unique_ptr<StationLock> lock = TryStationLock(path.c_str(), why);
    // No lock and no reason means another holder, which is worth waiting for; a reason is a real
    // failure and ends the wait at once.
    if (lock || !why.empty()) return lock;
    // Tested after the attempt, so a patience of 0 still gets one try.
    if (std::chrono::steady_clock::now() >= until) {
      why = path + " is held by another writer of the pair keys";
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool SavePairKeys(const char* programDir, const char* scrambleKey, const PairKeyTable& table, std::string& why) {
  std::string bytes = FormatPairKeys(table);
  Scramble(bytes, scrambleKey);
  const bool saved = ReplaceFileContent(PairKeysPath(programDir).c_str(), bytes.data(), int64_t(bytes.size()),
                                        kConfigBusyPatienceMs, why);
  std::memset(bytes.data(), 0, bytes.size());
  return saved;
}

}  // namespace

std::string PairKeysDir(const char* programDir) {
  ProgramOptions options;
  LoadProgramOptions(programDir, options);  // an unreadable file names no directory
  const std::string named = options.Get(kPairKeysDirOption);
  return named.empty() ? std::string(programDir) : named;
}

std::string PairKeysPath(const char* programDir) { return JoinPath(PairKeysDir(programDir), kPairKeysFileName); }

std::string FormatPairKeys(const PairKeyTable& table) {
  std::string out(kMagic, sizeof kMagic);
  out.push_back(char(kVersion));
  PutLe(out, uint32_t(table.size()), 2);
  for (const auto& [login, entry] : table) {
    out.push_back(char(uint8_t(login.size())));
    out += login.substr(0, 255);
    out.push_back(char(entry.password ? 1 : 0));
    out.push_back(char(uint8_t(entry.keys.size())));
    for (const auto& k : entry.keys) out.append(reinterpret_cast<const char*>(k.data()), k.size());
  }
  // Crc(out) is worked out before PutLe appends, so the sum does not cover itself.
  PutLe(out, Crc(out), 4);
  return out;
}

// After false the table may hold the entries read so far, so callers must not use it.
bool ParsePairKeys(const std::string& b, PairKeyTable& table) {
  table.clear();
  // The shortest table, one without entries, is 11 bytes: 4 magic, 1 version, 2 count, 4 checksum.
  if (b.size() < sizeof kMagic + 3 + 4 || std::memcmp(b.data(), kMagic, sizeof kMagic) != 0 ||
      uint8_t(b[4]) != kVersion)
    return false;
  const size_t end = b.size() - 4;
  if (GetLe(b, end, 4) != Crc(b.substr(0, end))) return false;
  size_t at = 7;
  for (uint32_t n = GetLe(b, 5, 2); n > 0; --n) {
    if (at + 1 > end) return false;
    const size_t len = uint8_t(b[at++]);
    // The 2 stands for the flags and key count bytes, read below without another check. The bound
    // is end, so no entry reaches into the checksum.
    if (at + len + 2 > end) return false;
    std::string login = b.substr(at, len);
    at += len;
    PairKeyEntry entry;
    entry.password = (uint8_t(b[at++]) & 1) != 0;
    const size_t keys = uint8_t(b[at++]);
    if (at + keys * 32 > end) return false;
    for (size_t i = 0; i < keys; ++i, at += 32) {
      std::array<uint8_t, 32> k;
      std::memcpy(k.data(), b.data() + at, k.size());
      entry.keys.push_back(k);
    }
    table[login] = entry;
  }
  // Bytes left between the last entry and the checksum also refuse the table.
  return at == end;
}

bool LoadPairKeys(const char* programDir, const char* scrambleKey, PairKeyTable& table, std::string& why) {
  table.clear();
  const std::string path = PairKeysPath(programDir);
  if (!PathExists(path.c_str())) return true;
  std::string bytes;
  if (!ReadConfigText(path, bytes)) {
    why = path + " cannot be read";
    return false;
  }
  Scramble(bytes, scrambleKey);
  if (!ParsePairKeys(bytes, table)) {
    why = path + " is damaged or scrambled with another key";
    return false;
  }
  return true;
}

bool UpdatePairKeys(const char* programDir, const char* scrambleKey, const PairKeyChange& change, std::string& why,
                    int patienceMs) {
  std::unique_ptr<StationLock> lock = LockPairKeys(programDir, patienceMs, why);
  if (!lock) return false;
  PairKeyTable table;
  if (!LoadPairKeys(programDir, scrambleKey, table, why)) return false;
  // When change returns false nothing is written and the update still succeeds. The lock is held
  // until the save has returned.
  return !change(table) || SavePairKeys(programDir, scrambleKey, table, why);
}

bool RescramblePairKeys(const char* programDir, const char* oldKey, const char* newKey, std::string& why) {
  if (std::strcmp(oldKey, newKey) == 0 || !PathExists(PairKeysPath(programDir).c_str())) return true;
  std::unique_ptr<StationLock> lock = LockPairKeys(programDir, kConfigBusyPatienceMs, why);
  if (!lock) return false;
  PairKeyTable table;
  // A file that does not parse under oldKey is never saved, so it stays as it was.
  return LoadPairKeys(programDir, oldKey, table, why) && SavePairKeys(programDir, newKey, table, why);
}

}  // namespace brenko
