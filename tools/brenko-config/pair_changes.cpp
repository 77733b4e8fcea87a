/*
 * Changes the pair keys kept for a station's login and records resets and deletions in term.log.
 * The changes go through Update, which hands UpdatePairKeys a function that edits the table;
 * Change builds that function for the two simple cases, setting an entry or erasing it. Log lines
 * and notes follow only after the change has succeeded, so a failed one leaves just its error
 * message.
 */
#include "tools/brenko-config/pair_changes.h"

#include <cstdio>

#include "config/busy_patience.h"
#include "config/pair_key_file.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace brenko {

namespace {

bool Update(ToolSession& session, const PairKeyChange& change) {
  std::string why;
  if (UpdatePairKeys(session.config.programDir, session.config.encryptionKey, change, why, kConfigBusyPatienceMs))
    return true;
  Fail(kExitFileError, PairKeysPath(session.config.programDir) + " cannot be changed: " + why);
  return false;
}

// A null `entry` erases the login, otherwise the entry replaces whatever was held. Erasing a login
// that is not there does nothing.
bool Change(ToolSession& session, const std::string& login, const PairKeyEntry* entry) {
  return Update(session, [&](PairKeyTable& table) {
    if (entry)
      table[login] = *entry;
    else
      table.erase(login);
    return true;
  });
}

}  // namespace

bool ResetPairing(ToolSession& session, const std::string& login, const std::string& name) {
  if (!Change(session, login, nullptr)) return false;
  LogToTermLog(session, "Пара со станцией " + name + " сброшена (brenko-config)");
  Fail(0, "note: the pairing with " + name +
              " is reset here; reset it at that station too (station edit ... pairing=reset), or its calls "
              "are refused: the next call between the two then pairs them again");
  return true;
}

bool DropPairing(ToolSession& session, const std::string& login, const std::string& name) {
  PairKeyTable table;
  std::string why;
  if (!LoadPairKeys(session.config.programDir, session.config.encryptionKey, table, why)) {
    Fail(kExitFileError, why + "; the pair keys of " + name + " may still be held there");
    return false;
  }
  // Looked up before any change, so a station without keys causes no write, no log line and no
  // note.
  if (!table.count(login)) return true;
  if (!Change(session, login, nullptr)) return false;
  LogToTermLog(session, "Ключи пары станции " + name + " удалены вместе со станцией (brenko-config)");
  Fail(0, "note: the pair keys held for " + name + " are deleted with the station (pairs.key)");
  return true;
}

bool RenamePairing(ToolSession& session, const std::string& from, const std::string& to) {
  PairKeyTable table;
  std::string why;
  if (from == to || !LoadPairKeys(session.config.programDir, session.config.encryptionKey, table, why) ||
      !table.count(from))
    return true;
  return Update(session, [&](PairKeyTable& t) {
    // The login is looked up again because this table is not the one loaded above, and the entry
    // may have gone in between.
    auto it = t.find(from);
    if (it == t.end()) return false;
    // Copied before the erase, which destroys the element `it` points to. An entry already held
    // under `to` is overwritten.
    PairKeyEntry entry = it->second;
    t.erase(it);
    t[to] = entry;
    return true;
  });
}

bool SetPairKey(ToolSession& session, const std::string& login, const std::array<uint8_t, 32>& key) {
  PairKeyEntry entry;
  entry.password = false;
  // The entry is new and gets this one key, so keys held earlier for the login are dropped.
  entry.keys.push_back(key);
  return Change(session, login, &entry);
}

void LogToTermLog(const ToolSession& session, const std::string& cp1251) {
  const std::string path = JoinPath(session.config.programDir, "term.log");
  std::unique_ptr<FileHandle> log = OpenFile(path.c_str(), FileOpen::ReadWrite, FileShare::Read);
  // Logging is best effort: without the file the line is dropped, and the caller's change still
  // stands.
  if (!log) return;
  const LocalTime t = SystemClock().Now();
  // "HH:MM:SS - " takes 11 characters and the closing zero, so 16 bytes are enough.
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d - ", t.hour, t.minute, t.second);
  const std::string line = stamp + cp1251 + "\n";
  log->SeekEnd();
  log->Write(line.data(), int(line.size()));
}

}  // namespace brenko
