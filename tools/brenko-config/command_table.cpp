// The commands brenko-config knows.
#include "tools/brenko-config/commands.h"

namespace brenko {

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"show", "", "Print the settings and the stations. The key and passwords are\n"
                   "shown only as set (******) or not.",
       RunShow},
      {"set", "FIELD VALUE", "Set one settings field (see the fields below).", RunSet},
      {"key", "", "Set a new key and rescramble config.bin with it. On a terminal it\n"
                  "is asked twice without echo; otherwise one line is read from\n"
                  "standard input (an empty line means no key). The key never goes\n"
                  "on the command line.",
       RunKey},
      {"station", "add FIELD=VALUE ...",
       "Append a station. While the table holds only the blank station a new\n"
       "configuration starts with, that one is replaced.",
       RunStation},
      {"station", "edit INDEX FIELD=VALUE ...", "Change fields of station INDEX (from 1, as show numbers them).",
       RunStation},
      {"station", "delete INDEX", "Remove station INDEX.", RunStation},
      {"check", "", "Explain the configuration as the program will act on it: when each\n"
                    "station's dialing window next opens and closes, and a warning for\n"
                    "what would silently never work (a window that never opens, a missing\n"
                    "inbox or outbox, a login missing or used twice, a password shorter\n"
                    "than 10 characters, a port with no device, a modem that never\n"
                    "answers, no log kept, pulse dialling), with the command that mends it.\n"
                    "Exit status 0 when nothing needs attention, 1 otherwise.",
       RunCheck},
  };
  return commands;
}

const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

}  // namespace brenko
