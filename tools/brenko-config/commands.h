// The command table of brenko-config. A new command is one more file with
// its Run function and one more line in the table (command_table.cpp).
#pragma once
#include <string>
#include <vector>

#include "tools/brenko-config/tool_session.h"

namespace brenko {

using Arguments = std::vector<std::string>;  // as typed, converted to CP1251

struct Command {
  const char* name;
  const char* synopsis;  // its arguments, for the usage text
  const char* help;      // what it does, one or more lines
  int (*run)(ToolSession& session, const Arguments& args);
};

const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

int RunShow(ToolSession& session, const Arguments& args);
int RunSet(ToolSession& session, const Arguments& args);
int RunKey(ToolSession& session, const Arguments& args);
int RunStation(ToolSession& session, const Arguments& args);
int RunLine(ToolSession& session, const Arguments& args);
int RunCheck(ToolSession& session, const Arguments& args);
int RunPair(ToolSession& session, const Arguments& args);
int RunHistory(ToolSession& session, const Arguments& args);
int RunStatus(ToolSession& session, const Arguments& args);

}  // namespace brenko
