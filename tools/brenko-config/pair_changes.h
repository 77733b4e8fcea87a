// What brenko-config changes in pairs.key, and the line each change leaves
// in term.log, where the station's own pairing refusals are read.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "tools/brenko-config/tool_session.h"

namespace brenko {

// Forgets the pair keys of `login`: its next call runs under the password
// again, once the far station has forgotten them too. False (reason
// printed) when pairs.key cannot be read or written.
bool ResetPairing(ToolSession& session, const std::string& login, const std::string& name);
// A deleted station's keys go with it, and the tool says so (none held:
// nothing is said). False (reason printed) as ResetPairing.
bool DropPairing(ToolSession& session, const std::string& login, const std::string& name);
// The pair keys follow a station whose login is edited.
bool RenamePairing(ToolSession& session, const std::string& from, const std::string& to);
// Holds `key` as the only key for `login` (pair export and import).
bool SetPairKey(ToolSession& session, const std::string& login, const std::array<uint8_t, 32>& key);
// One line in the directory's term.log, stamped as the program stamps its own.
void LogToTermLog(const ToolSession& session, const std::string& cp1251);

}  // namespace brenko
