// program.opt beside config.bin: the program-wide choices that config.bin's
// settings block has no room for, one key=value line each (CP1251, CR LF;
// either end is read). Keys this program does not know are kept as they
// are, blank lines and '#' comments passed over. Today's key:
//   metricsFile=/var/lib/prometheus/node-exporter/brenko.prom
// the file the program rewrites with its metrics after every change
// (empty or absent: no metrics),
//   stationLockDir=/srv/exchange/locks
// the directory of the far stations' call locks, shared by every host that
// serves the same station set (empty or absent: the program directory),
//   pairKeysDir=/srv/exchange/keys
// the directory of pairs.key, shared the same way (empty or absent: the
// program directory), and tcpListen=host:port, where calls over TCP are
// taken in (empty or absent: nowhere).
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace brenko {

inline constexpr char kProgramOptionsFileName[] = "program.opt";
inline constexpr char kMetricsFileOption[] = "metricsFile";
inline constexpr char kStationLockDirOption[] = "stationLockDir";
inline constexpr char kPairKeysDirOption[] = "pairKeysDir";
// Where calls over TCP are taken in ("127.0.0.1:7100", "[::]:7100");
// empty or absent: none are.
inline constexpr char kTcpListenOption[] = "tcpListen";

class ProgramOptions {
 public:
  // The value of `key`; empty when it has none.
  std::string Get(const std::string& key) const;
  // An empty value removes the key.
  void Set(const std::string& key, const std::string& value);

  std::string Format() const;
  static ProgramOptions Parse(const std::string& text);

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;  // in file order
};

// The keys brenko-config's `set` takes into program.opt.
bool IsProgramOptionName(const std::string& name);

// A missing file holds no options (true); false when it cannot be read.
bool LoadProgramOptions(const char* programDir, ProgramOptions& options);
// Replaces the file in one step; the caller holds the directory's lock.
bool SaveProgramOptions(const char* programDir, const ProgramOptions& options);

}  // namespace brenko
