// The --help text, built from the command table and the field tables so it
// never lists a command or field that does not exist.
#include "tools/brenko-config/usage.h"

#include <string>

#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/record_fields.h"

namespace brenko {

namespace {

// The separator goes in front of a name once the text holds something, so none trails at the end:
// a, b and c give "a, b, c", and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// Each line of `text` goes out behind six spaces. `text` must not be null, since its first
// character is read at once; an empty string still prints one line holding only the indent, and a
// text that ends in a newline gets such a line at its end.
void PrintIndented(std::FILE* out, const char* text) {
  std::string line;
  // The loop header has no end condition because the terminating zero must count as a line end
  // too: it prints whatever followed the last newline, and only then does the loop break.
  for (const char* p = text;; ++p) {
    if (*p == '\n' || *p == 0) {
      std::fprintf(out, "      %s\n", line.c_str());
      line.clear();
      if (*p == 0) break;
    } else {
      line += *p;
    }
  }
}

}  // namespace

// Control runs in three steps: the fixed opening, one entry for each command in the table, then
// the fixed text on fields and exit statuses.
void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: brenko-config [--dir DIR] COMMAND [ARGUMENTS]\n"
               "Edits config.bin and the key of Brenko terminal.\n\n"
               "  --dir DIR  the program directory that holds config.bin\n"
               "             (default: the directory of brenko-config itself)\n"
               "  -h, --help this text\n"
               "  --version  the version of brenko-config\n\n"
               "Commands:\n");
  for (const Command& c : Commands()) {
    std::fprintf(out, "  %s %s\n", c.name, c.synopsis);
    // The help text is printed as an argument of %s, not as a format, so a percent sign in the
    // command table comes out as it stands.
    PrintIndented(out, c.help);
  }
  // The two %s take their arguments in order, settings names and then station names, so moving a
  // section means moving its argument too. The temporary strings from Joined live until the call
  // ends, which keeps their c_str() pointers valid. Only the name lists follow the field tables:
  // limits, defaults and exit statuses are typed by hand here and must change together with the
  // code behind them. A literal percent sign in this text has to be doubled.
  std::fprintf(out,
               "\nSettings fields (set):\n"
               "  %s\n"
               "  toneDial, autoStart, keepLog, hideToTray, alwaysOnTop: 0 or 1\n"
               "  portName: at most 7 characters, such as COM1\n"
               "  checkInterval, retryPause (seconds), answerRings, dialAttempts:\n"
               "    a number from 0 to 2147483647\n"
               "  metricsFile: the file the program rewrites with its metrics in\n"
               "    Prometheus' text format, for node_exporter's textfile collector\n"
               "    (kept in program.opt beside config.bin; empty: none). A new\n"
               "    file is readable by all the umask allows; later ones keep the\n"
               "    mode of the one they replace\n\n"
               "Station fields (station add, station edit):\n"
               "  %s\n"
               "  name, phone, login, password: at most 99 characters\n"
               "  inboxDir, outboxDir: at most 254 characters\n"
               "  window=HH:MM-HH:MM: the daily dialing window, hours 00-24,\n"
               "    minutes 00-59; both ends are outside it; 00:00-00:00 (the\n"
               "    default): never, for a station that only answers\n"
               "Station options (station add, station edit; kept in stations.opt\n"
               "beside config.bin, under the station's login):\n"
               "  secure=required|auto|off: encrypted calls only, when both stations\n"
               "    can (the default), or never\n"
               "  sendOnAnswer=0|1: whether files go out when the station calls us\n"
               "    (default 1)\n"
               "  secured=0: forget that a secure call with the station completed\n"
               "  overdueWindows=N: journal the station as overdue when N of its\n"
               "    dialing windows (days, for one that only calls us) pass with no\n"
               "    exchange; 0 (the default): never\n"
               "  maxFileAgeHours=H: journal a file that has waited in its outbox or\n"
               "    inbox more than H hours; 0 (the default): never\n"
               "  otherPhones=N|N...: numbers dialled in turn after the phone when it\n"
               "    does not connect; empty (the default): none\n"
               "  pairing=reset: forget the pair key (pairs.key) agreed with the station;\n"
               "    reset it at the far station too, then the next call pairs again\n\n"
               "Texts are taken in the terminal's encoding and stored as CP1251; a\n"
               "character CP1251 lacks is refused. Every change is saved as the\n"
               "settings dialog saves: the key, the autostart entry, the settings,\n"
               "then the stations. Bad input changes nothing. A config.bin that is\n"
               "damaged or scrambled with another key than the stored one is never\n"
               "written over.\n\n"
               "Exit status: 0 done, 1 config.bin or the key could not be read or\n"
               "written, 2 bad command line or input. check: 0 nothing wrong or\n"
               "warnings only, 1 errors (what will never work), 2 bad command line,\n"
               "65 config.bin damaged or of another key, 66 the directory or\n"
               "config.bin cannot be opened.\n",
               Joined(SettingsFieldNames()).c_str(), Joined(StationFieldNames()).c_str());
}

}  // namespace brenko
