// show: the settings and the stations, never the key or a password in
// the clear.
#include <cstdint>

#include "config/program_options.h"
#include "config/station_options.h"
#include "platform/le_bytes.h"
#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/record_fields.h"

namespace brenko {

namespace {

// The rate is read as a little-endian 32-bit number straight from the raw commConfig bytes. Zero
// means no rate is stored: 9600 gives "commConfig=baud 9600", 0 gives "(port defaults)".
std::string CommConfigLine(const SettingsBlock& s) {
  uint32_t baud = ReadLe32(s.commConfig + kCommConfigBaudRate);
  return baud ? "commConfig=baud " + std::to_string(baud) : "commConfig=(port defaults)";
}

}  // namespace

int RunShow(ToolSession& session, const Arguments& args) {
  if (!args.empty()) return Fail(kExitBadInput, "show takes no arguments");
  // A shared lock is enough, since nothing is written here. Open and OpenOptions print their own
  // reason on failure, so only the status is returned.
  if (!session.Open(LockKind::Shared) || !session.OpenOptions()) return kExitFileError;
  PrintLine("directory=" + session.dir());
  if (session.fresh()) PrintLine("# no configuration saved yet: these are the defaults");
  // Only the key's first byte is tested, and the mask has a fixed length, so it tells nothing of
  // the key's own.
  PrintLine(std::string("key=") + (session.config.encryptionKey[0] ? "******" : "(none)"));
  for (const std::string& line : DescribeSettings(session.config.settings)) PrintLine(line);
  PrintLine(CommConfigLine(session.config.settings));
  ProgramOptions program;
  if (!LoadProgramOptions(session.dir().c_str(), program)) return Fail(kExitFileError, "program.opt cannot be read");
  // An option without a value gets no line, which matches `set`, where an empty VALUE removes it.
  for (const char* key : {kMetricsFileOption, kStationLockDirOption, kPairKeysDirOption, kTcpListenOption})
    if (!program.Get(key).empty()) PrintLine(std::string(key) + "=" + program.Get(key));
  StationSnapshot table = session.config.stations.Snapshot();
  PrintLine("stations=" + std::to_string(table->size()));
  for (size_t i = 0; i < table->size(); ++i) {
    // Numbered from 1, as `station edit` and `station delete` expect: entry 0 prints as "station
    // 1:".
    PrintLine("station " + std::to_string(i + 1) + ":");
    for (const std::string& line : DescribeStation((*table)[i])) PrintLine("  " + line);
    // Options are looked up by login, not by position in the table.
    StationOptions options = session.options.For(Terminated((*table)[i]).login);
    for (const std::string& line : DescribeStationOptions(options)) PrintLine("  " + line);
  }
  return kExitOk;
}

}  // namespace brenko
