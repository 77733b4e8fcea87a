// The commands brenko-config knows.
#include "tools/brenko-config/commands.h"

namespace brenko {

// Keeps one table that pairs what a user types with the function that carries it out and the text
// that describes it. The table is built once and shared by reference, and the lookup below walks
// it from the top and hands back a pointer to the first row whose name matches. A command with
// several forms, such as station, line or pair, has one row per form, each with its own synopsis
// and help but the same Run function. That function receives only the session and the arguments,
// so it has to tell the forms apart from the arguments itself.
const std::vector<Command>& Commands() {
  // Built on the first call and kept until the program ends. Each row fills Command by position:
  // name, synopsis, help, run. The first three are all plain strings, so two of them swapped would
  // still compile. Rows that share a name must share their Run function too, because a lookup by
  // name never gets past the first of them.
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
      {"line", "add PORT [use=dial|answer|both]",
       "Add a line: one more modem on PORT (a name as portName takes, or\n"
       "rfc2217://HOST:PORT), which dials, answers or both (the default).\n"
       "Kept in lines.opt beside config.bin; the settings' port is line 1.\n"
       "Calls on different lines run at once; a station is in one call at a time.",
       RunLine},
      {"line", "edit PORT use=dial|answer|both", "Change what the line on PORT does.", RunLine},
      {"line", "delete PORT", "Remove the line on PORT.", RunLine},
      {"line", "show", "List the lines, line 1 (the settings' port) first.", RunLine},
      {"pair", "export INDEX > FILE",
       "Pair with station INDEX out of band: a new random pair key, held here\n"
       "and written to FILE, a secret (made its owner's alone). Until the far\n"
       "station imports it, calls with it are refused.",
       RunPair},
      {"pair", "import [FILE]",
       "Take the pair key of a file from pair export (standard input without\n"
       "FILE) for the station with its login. Delete the file afterwards.",
       RunPair},
      {"check", "", "Explain the configuration as the program will act on it: when each\n"
                    "station's dialing window next opens and closes; an error for what\n"
                    "will never work (no port, a port that is no tty or this user may not\n"
                    "open, a port two lines name, a line that can neither dial nor answer,\n"
                    "a ports-file line that is not NAME=DEVICE, a missing inbox or\n"
                    "outbox, an inbox this user cannot write, one login or one outbox for\n"
                    "two stations, no login or password, a phone number a modem does not\n"
                    "dial); a warning for what is unusual but may be meant (a window that\n"
                    "never opens other than 00:00-00:00, answer only; no inbox or outbox;\n"
                    "a port device missing; one name twice; a short password; no log\n"
                    "kept; pulse dialling), with the command that mends it. Run it as the\n"
                    "program's user. Exit status 0 with warnings only, 1 on an error, 65\n"
                    "or 66 when config.bin is damaged or cannot be opened.\n",
       RunCheck},
      {"history", "[STATION] [--json]",
       "Print the last 20 calls of the call history (calls.jsonl beside\n"
       "config.bin), or the last 20 with STATION (its name): when, which way,\n"
       "the result and its cause, the files and bytes each way. --json prints\n"
       "the history's own lines. It only reads the file: it works while the\n"
       "program runs.",
       RunHistory},
      {"status", "[--json]",
       "Print each station's state as the running program last wrote it\n"
       "(status.json beside config.bin): overdue or not, the last success,\n"
       "the failures in a row, the next window, the files and bytes waiting\n"
       "in its outbox and inbox and the oldest one's age, the last call's\n"
       "result and cause. --json prints the file itself. Without the file\n"
       "(the program never ran here) it says so and counts the queues alone.\n"
       "It only reads: it works while the program runs.",
       RunStatus},
  };
  return commands;
}

// The result points into the static table, so it stays valid after the call and the caller must
// not free it. For "station" it is the "add FIELD=VALUE ..." row: its run serves edit and delete
// as well, but its synopsis and help cover add alone.
const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands()) {
    // Compares the characters, not the pointers, since name is a std::string; the match is exact,
    // so "Show" or "sta" finds nothing. The loop variable has to stay a reference: the address of
    // a copy would dangle once returned.
    if (name == c.name) return &c;
  }
  // An unknown or empty name ends here, so a caller has to test for null before using run.
  return nullptr;
}

}  // namespace brenko
