// line add | edit | delete | show: the station's lines after the settings'
// port (lines.opt beside config.bin).
#include <cstring>

#include "config/line_options.h"
#include "platform/files.h"
#include "tools/brenko-config/commands.h"

namespace brenko {

namespace {

// portName need not end in a zero when the text fills the whole field. The buffer is one byte
// longer and zeroed, so the copy ends in a zero even then; an empty field gives an empty string.
std::string FirstPort(const SettingsBlock& settings) {
  char name[sizeof settings.portName + 1] = {};
  std::memcpy(name, settings.portName, sizeof settings.portName);
  return name;
}

// use=VALUE pairs on `table`'s line for `port`; on the first that does not
// fit, the reason is printed and the exit status returned.
int ApplyUses(LineTable& table, const std::string& port, const Arguments& args, size_t first) {
  // Pairs ahead of the bad one are already set on `table` when this returns early, which is why
  // the callers try a scratch table first. `first` is 2 for them: args[0] is the subcommand and
  // args[1] the port.
  for (size_t i = first; i < args.size(); ++i) {
    // Only the first '=' splits, so "a=b=c" gives the key "a" and the value "b=c".
    const size_t eq = args[i].find('=');
    if (eq == std::string::npos) return Fail(kExitBadInput, "expected use=VALUE, not \"" + args[i] + "\"");
    std::string error;
    if (!table.Set(port, args[i].substr(0, eq), args[i].substr(eq + 1), error)) return Fail(kExitBadInput, error);
  }
  return kExitOk;
}

// Only prints and reports false; the callers turn that into kExitFileError.
bool Load(ToolSession& session, LineTable& table) {
  if (LoadLineOptions(session.dir().c_str(), table)) return true;
  Fail(0, "cannot read " + JoinPath(session.dir(), kLineOptionsFileName));
  return false;
}

int Save(ToolSession& session, const LineTable& table) {
  std::string why;
  if (SaveLineOptions(session.dir().c_str(), table, &why)) return kExitOk;
  return Fail(kExitFileError, "cannot write " + JoinPath(session.dir(), kLineOptionsFileName) +
                                  (why.empty() ? "" : ": " + why));
}

// Checked on a scratch table first, so bad input changes nothing and opens
// nothing.
int Add(ToolSession& session, const Arguments& args) {
  if (args.size() < 2) return Fail(kExitBadInput, "line add takes PORT [use=...]");
  const std::string& port = args[1];
  if (!IsLinePortName(port)) return Fail(kExitBadInput, "not a port name: \"" + port + "\"");
  // Set works on a line the table already has, so the scratch table gets the port before the pairs
  // are tried.
  LineTable scratch;
  scratch.Add(port);
  if (int rc = ApplyUses(scratch, port, args, 2)) return rc;
  LineTable table;
  // The order matters: the table is loaded only once the session is open, and FirstPort below
  // reads the settings of the opened session.
  if (!session.Open() || !Load(session, table)) return kExitFileError;
  if (FirstPort(session.config.settings) == port)
    return Fail(kExitBadInput, port + " is the settings' port, line 1 (set portName to change it)");
  if (!table.Add(port)) return Fail(kExitBadInput, "there is a line on " + port + " already (line edit)");
  // The same pairs were accepted on the scratch table above, so the status is not looked at again.
  ApplyUses(table, port, args, 2);
  return Save(session, table);
}

int EditOrDelete(ToolSession& session, const Arguments& args, bool edit) {
  // An edit needs at least one pair after the port. A delete takes exactly two arguments, so for
  // it the ApplyUses calls have nothing to go through.
  if ((edit && args.size() < 3) || (!edit && args.size() != 2))
    return Fail(kExitBadInput, edit ? "line edit takes PORT use=..." : "line delete takes PORT");
  const std::string& port = args[1];
  LineTable scratch;
  scratch.Add(port);
  if (int rc = ApplyUses(scratch, port, args, 2)) return rc;
  LineTable table;
  if (!session.Open() || !Load(session, table)) return kExitFileError;
  if (!table.Find(port)) {
    // The settings' port has no entry in the table, so it gets its own message instead of being
    // reported as unknown.
    const bool first = FirstPort(session.config.settings) == port;
    return Fail(kExitBadInput, first ? port + " is the settings' port, line 1: it always dials and answers"
                                     : "no line on " + port + " (line show lists them)");
  }
  if (edit)
    ApplyUses(table, port, args, 2);
  else
    table.Remove(port);
  return Save(session, table);
}

int Show(ToolSession& session, const Arguments& args) {
  if (args.size() != 1) return Fail(kExitBadInput, "line show takes no arguments");
  LineTable table;
  // Nothing is written here, so a shared lock is enough, unlike the default lock the changing
  // commands take.
  if (!session.Open(LockKind::Shared) || !Load(session, table)) return kExitFileError;
  const std::string first = FirstPort(session.config.settings);
  PrintLine("line 1: " + (first.empty() ? std::string("(no port)") : first) + "\tuse=both\t(the settings' port)");
  for (size_t i = 0; i < table.lines().size(); ++i) {
    const LineEntry& line = table.lines()[i];
    std::string text = "line " + std::to_string(i + 2) + ": " + line.port + "\tuse=" + LineUseName(line.Use());
    // The use was printed above from Use(); skipping the stored pair keeps it from showing twice.
    for (const auto& [key, value] : line.pairs)
      if (key != "use") text += "\t" + key + "=" + value;
    PrintLine(text);
  }
  return kExitOk;
}

}  // namespace

int RunLine(ToolSession& session, const Arguments& args) {
  // With no arguments `what` is empty and matches no subcommand, so the usage message is printed.
  const std::string what = args.empty() ? "" : args[0];
  if (what == "add") return Add(session, args);
  if (what == "edit") return EditOrDelete(session, args, true);
  if (what == "delete") return EditOrDelete(session, args, false);
  if (what == "show") return Show(session, args);
  return Fail(kExitBadInput, "line takes add, edit, delete or show");
}

}  // namespace brenko
