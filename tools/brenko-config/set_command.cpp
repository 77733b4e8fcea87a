// set FIELD VALUE: one field of the settings block, or one program-wide
// option of program.opt (an empty VALUE removes the option).
#include "config/program_options.h"
#include "platform/files.h"
#include "platform/tcp_stream.h"
#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/record_fields.h"

namespace brenko {

namespace {

int SetProgramOption(ToolSession& session, const std::string& name, const std::string& value) {
  std::string host, port;
  if (name == kTcpListenOption && !value.empty() && !SplitHostPort(value, host, port))
    return Fail(kExitBadInput, "tcpListen takes HOST:PORT (127.0.0.1:7100, [::]:7100), not \"" + value + "\"");
  if (!session.Open()) return kExitFileError;
  ProgramOptions options;
  const std::string dir = session.dir();
  if (!LoadProgramOptions(dir.c_str(), options))
    return Fail(kExitFileError, JoinPath(dir, kProgramOptionsFileName) + " cannot be read");
  options.Set(name, value);
  if (!SaveProgramOptions(dir.c_str(), options))
    return Fail(kExitFileError, JoinPath(dir, kProgramOptionsFileName) + " cannot be written");
  return kExitOk;
}

}  // namespace

int RunSet(ToolSession& session, const Arguments& args) {
  if (args.size() != 2) return Fail(kExitBadInput, "set takes FIELD VALUE");
  if (IsProgramOptionName(args[0])) return SetProgramOption(session, args[0], args[1]);
  std::string error;
  // Checked on a scratch block first, so bad input never opens anything.
  SettingsBlock scratch{};
  if (!SetSettingsField(scratch, args[0], args[1], error)) return Fail(kExitBadInput, error);
  if (!session.Open()) return kExitFileError;
  SetSettingsField(session.config.settings, args[0], args[1], error);
  return session.Save() ? kExitOk : kExitFileError;
}

}  // namespace brenko
