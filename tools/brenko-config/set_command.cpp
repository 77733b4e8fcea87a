// set FIELD VALUE: one field of the settings block.
#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/record_fields.h"

namespace brenko {

int RunSet(ToolSession& session, const Arguments& args) {
  if (args.size() != 2) return Fail(kExitBadInput, "set takes FIELD VALUE");
  std::string error;
  // Checked on a scratch block first, so bad input never opens anything.
  SettingsBlock scratch{};
  if (!SetSettingsField(scratch, args[0], args[1], error)) return Fail(kExitBadInput, error);
  if (!session.Open()) return kExitFileError;
  SetSettingsField(session.config.settings, args[0], args[1], error);
  return session.Save() ? kExitOk : kExitFileError;
}

}  // namespace brenko
