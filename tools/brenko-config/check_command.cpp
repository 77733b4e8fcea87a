// check: the configuration as the program will act on it: each station's
// dialing window, an error for what will never work as it stands, and a
// warning for what is unusual but may be meant (an answer-only station, a
// modem not plugged in yet). As a start-up gate only errors fail it, and a
// file it cannot read fails it otherwise than a finding does.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/line_options.h"
#include "config/pair_key_file.h"
#include "config/program_options.h"
#include "config/station_options.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/field_text.h"
#include "sched/unsendable.h"
#include "tools/brenko-config/check_access.h"
#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/phone_text.h"
#include "link/tcp_phone.h"
#include "platform/tcp_stream.h"
#include "tools/brenko-config/port_device.h"
#include "sched/window_forecast.h"

namespace brenko {

namespace {

constexpr int kExitErrorsFound = 1;
// As brenko-terminal's own refusals (sysexits): the gate and the service
// say the same of one file.
constexpr int kExitConfigDamaged = 65;
constexpr int kExitConfigUnreadable = 66;
// Below this a password falls to guessing at the call key derivation's cost
// (about 0.2 s a guess) in days on one machine.
constexpr size_t kShortPassword = 10;

std::string HourMinute(int hour, int minute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
  return text;
}

// The wall-clock time `ahead` minutes after `now`, with its day.
std::string After(const LocalTime& now, int ahead) {
  // Counts in minutes since midnight: at 23:50 with ahead 30, t is 1430 + 30 = 1460, which is past
  // 1440, so the result is "00:20 tomorrow". The label knows only two days, so it is right only
  // while t stays below 2880.
  int t = now.hour * 60 + now.minute + ahead;
  std::string day = t >= 24 * 60 ? " tomorrow" : " today";
  t %= 24 * 60;
  return HourMinute(t / 60, t % 60) + day;
}

std::string WindowText(const StationRecord& s) {
  return HourMinute(s.windowStartHour, s.windowStartMinute) + "-" +
         HourMinute(s.windowEndHour, s.windowEndMinute);
}

class Report {
 public:
  void Line(const std::string& text) { PrintLine(text); }
  // Findings of a station are indented under its line; `top` ones are not.
  void Error(const std::string& text, bool top = false) {
    PrintLine((top ? "error: " : "  error: ") + text);
    ++errors_;
  }
  void Warn(const std::string& text, bool top = false) {
    PrintLine((top ? "warning: " : "  warning: ") + text);
    ++warnings_;
  }
  void WarnTop(const std::string& text) { Warn(text, true); }
  void ErrorTop(const std::string& text) { Error(text, true); }
  int errors() const { return errors_; }
  int warnings() const { return warnings_; }

 private:
  int errors_ = 0;
  int warnings_ = 0;
};

std::string Counted(int n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

bool IsAnswerOnly(const StationRecord& s) {
  return s.windowStartHour == 0 && s.windowStartMinute == 0 && s.windowEndHour == 0 && s.windowEndMinute == 0;
}

void CheckWindow(Report& r, const StationRecord& s, const LocalTime& now) {
  WindowForecast f = ForecastWindow(s, now);
  std::string text = "  dialing window " + WindowText(s) + ": ";
  if (IsAnswerOnly(s)) {
    r.Line(text + "none: the station only answers (the timer never calls it)");
    return;
  }
  if (!f.everOpen) {
    r.Line(text + "never open");
    r.Warn("the timer never calls this station: its window never opens (" + WhyNeverOpen(s) + ")");
    return;
  }
  if (f.openNow)
    text += "open now";
  else
    text += "closed now, opens " + After(now, f.opensIn);
  text += f.closesIn ? ", closes " + After(now, f.closesIn) : ", never closes";
  r.Line(text);
}

// An empty field is a choice (no inbox, no outbox); a directory named but
// missing, or one this user may not use, is a mistake.
bool CheckDirectory(Report& r, const char* dir, const char* what, const char* consequence, bool written,
                    bool top = false) {
  if (dir[0] == 0) {
    r.Warn(std::string("no ") + what + " directory: " + consequence, top);
    return false;
  }
  if (!IsDirectory(dir)) {
    r.Error(std::string(what) + " directory " + dir +
                (PathExists(dir) ? " is not a directory: " : " does not exist: ") + consequence,
            top);
    return false;
  }
  if (written && !MayWriteDirectory(dir)) {
    r.Error(std::string(what) + " directory " + dir + " cannot be written by this user (" + CurrentUserText() +
                "): " + consequence,
            top);
    return false;
  }
  return true;
}

const char* WhyNeverSent(Unsendable why) {
  switch (why) {
    case Unsendable::PathTooLong: return "its path is longer than 259 characters";
    case Unsendable::NameTooLong: return "its name is longer than 245 characters";
    case Unsendable::NameRefused: return "no station accepts its name (a device name, a trailing dot or space, or a control character)";
    case Unsendable::TooLarge: return "it is 2 GB or larger";
    case Unsendable::No: break;
  }
  return "";
}

// An empty dir returns quietly because CheckDirectory has already warned about it. Subdirectories
// are passed over without a warning.
void CheckOutboxFiles(Report& r, const char* dir) {
  if (dir[0] == 0) return;
  ListDirectory(dir, [&](const DirEntry& e) {
    if (e.isDirectory) return true;
    if (!e.representable) {
      r.Warn("outbox file " + e.systemName + " can never be sent: its name has no Windows-1251 form");
      return true;
    }
    std::string full = JoinPath(dir, e.name);
    FileStamp stamp;
    ReadFileStamp(full.c_str(), stamp);
    Unsendable why = WhyUnsendable(full, e.name, stamp.size);
    if (why != Unsendable::No) r.Warn("outbox file " + e.name + " can never be sent: " + WhyNeverSent(why));
    return true;
  });
}

// A station that shares something with an earlier one: the first such.
template <typename Same>
int EarlierWith(const StationList& table, size_t i, Same same) {
  for (size_t j = 0; j < i; ++j)
    if (same(Terminated(table[j]))) return int(j);
  return -1;
}

void CheckIdentity(Report& r, const StationList& table, size_t i, const StationRecord& s) {
  const std::string edit = "station edit " + std::to_string(i + 1);
  if (s.password[0] == 0) {
    r.Error("no password: its calls are refused (" + edit + " password=...)");
  } else if (std::strlen(s.password) < kShortPassword) {
    r.Warn("password shorter than " + std::to_string(kShortPassword) +
           " characters: whoever takes part in a secure call with this station can test guesses of it"
           " offline (" + edit + " password=...)");
  }
  if (s.login[0] == 0) {
    r.Error("no login: it can never be identified when it calls, and cannot log in when we call it (" + edit +
            " login=NAME)");
  } else if (int j = EarlierWith(table, i, [&](const StationRecord& o) { return !std::strcmp(o.login, s.login); });
             j >= 0) {
    r.Error("same login as station " + std::to_string(j + 1) + ": this station can never be identified when it calls");
  }
  if (s.name[0] != 0) {
    if (int j = EarlierWith(table, i, [&](const StationRecord& o) { return !std::strcmp(o.name, s.name); }); j >= 0)
      r.Warn("same name as station " + std::to_string(j + 1) + ": the log and the recipient list tell them apart"
             " only by their place");
  }
}

void CheckDialable(Report& r, const char* field, const std::string& phone) {
  if (char c = FirstUndialable(phone.c_str()))
    r.Error(std::string(field) + " \"" + phone + "\" holds \"" + std::string(1, c) + "\", which a modem does not dial (" +
            DialableCharacters() + ")");
}

// A "tcp:host:port" number is a TCP connection, whose calls must be secure.
void CheckNumber(Report& r, const char* field, const std::string& phone, const StationOptions& options) {
  if (!IsTcpPhone(phone)) return CheckDialable(r, field, phone);
  std::string host, port;
  if (!SplitHostPort(TcpPhoneAddress(phone), host, port))
    r.Error(std::string(field) + " \"" + phone + "\" is not of the form tcp:host:port");
  if (options.secure == SecureMode::Off)
    r.Error(std::string(field) + " \"" + phone + "\" is a TCP address, and a call over TCP must be secure: with"
            " secure=off it is never called there");
}

// The record's phone, then the other numbers (stations.opt), dialled in turn.
void CheckPhones(Report& r, size_t i, const StationRecord& s, const StationOptions& options) {
  if (s.phone[0] != 0) CheckNumber(r, "phone", s.phone, options);
  if (options.otherPhones.empty()) return;
  r.Line("  other numbers, dialled in turn after the phone: " + std::to_string(options.otherPhones.size()));
  if (s.phone[0] == 0)
    r.Error("otherPhones but no phone: every call first dials an empty number (station edit " + std::to_string(i + 1) +
            " phone=...)");
  std::vector<std::string> seen{s.phone};
  for (const std::string& other : options.otherPhones) {
    CheckNumber(r, "otherPhones number", other, options);
    if (std::find(seen.begin(), seen.end(), other) != seen.end())
      r.Warn("the number " + other + " is listed twice: a call that fails there dials it again");
    seen.push_back(other);
  }
}

void CheckStation(Report& r, const StationList& table, size_t i, const LocalTime& now, const PairKeyTable& pairs,
                  const StationOptionsTable& options) {
  StationRecord s = Terminated(table[i]);
  r.Line("station " + std::to_string(i + 1) + " \"" + s.name + "\":");
  if (auto it = pairs.find(s.login); it != pairs.end() && it->second.Paired())
    r.Line("  paired (pairs.key): its secure calls run under the pair key, never the password's");
  CheckWindow(r, s, now);
  CheckPhones(r, i, s, options.For(s.login));
  if (CheckDirectory(r, s.outboxDir, "outbox", "nothing is ever sent to this station", false)) {
    int j = EarlierWith(table, i, [&](const StationRecord& o) { return SameDirectory(o.outboxDir, s.outboxDir); });
    if (j >= 0)
      r.Error("same outbox as station " + std::to_string(j + 1) +
              ": each file goes to whichever of the two a call reaches first, and never to the other");
    CheckOutboxFiles(r, s.outboxDir);
  }
  CheckDirectory(r, s.inboxDir, "inbox", "its calls are refused and no file is stored", true);
  CheckIdentity(r, table, i, s);
}

// One port as the program would open it; its device, "" when it has none.
std::string CheckPortDevice(Report& r, const std::string& label, const char* name, const char* programDir) {
  PortProbe probe = ProbePort(name, programDir);
  const std::string port = label + name + ": ";
  switch (probe.state) {
    case PortState::Usable:
      r.Line(port + probe.device);
      break;
    case PortState::Missing:
      r.WarnTop(port + "no device " + probe.device + ": the program cannot open a modem until it appears");
      break;
    case PortState::NotTty:
      r.ErrorTop(port + probe.device + " is not a terminal device: no modem ever answers there");
      break;
    case PortState::Forbidden:
      r.ErrorTop(port + probe.device + " cannot be opened by this user: " + probe.reason);
      break;
    case PortState::Busy:
      r.WarnTop(port + probe.device + " is in use by another program (" + probe.reason + ")");
      break;
    case PortState::Failed:
      r.ErrorTop(port + probe.device + " cannot be opened: " + probe.reason);
      break;
    case PortState::Network:
      r.Line(port + probe.device + " (a network serial port; the check does not connect to it)");
      break;
  }
  return probe.device;
}

void CheckPort(Report& r, const SettingsBlock& settings, const char* programDir) {
  for (const std::string& line : PortsFileLinesPassedOver(programDir))
    r.ErrorTop(line + " is not NAME=DEVICE: it is passed over, and its port falls back to its default device");
  char name[sizeof settings.portName + 1] = {};
  std::memcpy(name, settings.portName, sizeof settings.portName);
  if (name[0] == 0) {
    r.ErrorTop("no port named: the program cannot open a modem (set portName COM1)");
    return;
  }
  CheckPortDevice(r, "port ", name, programDir);
}

// lines.opt: each extra line's port as the settings' port is checked, a
// port or device named twice (the settings' port is line 1), and a line
// whose use leaves it nothing to do.
void CheckLines(Report& r, const SettingsBlock& settings, const char* programDir) {
  LineTable lines;
  if (!LoadLineOptions(programDir, lines)) {
    r.ErrorTop(std::string(kLineOptionsFileName) + " cannot be read: the program runs on the settings' port alone");
    return;
  }
  if (lines.lines().empty()) return;
  char first[sizeof settings.portName + 1] = {};
  std::memcpy(first, settings.portName, sizeof settings.portName);
  std::vector<std::pair<std::string, std::string>> seen;  // name, device; line 1 first
  if (first[0]) seen.emplace_back(first, ProbePort(first, programDir).device);
  for (size_t i = 0; i < lines.lines().size(); ++i) {
    const LineEntry& line = lines.lines()[i];
    const std::string label = "line " + std::to_string(i + 2) + " port ";
    const std::string device = CheckPortDevice(r, label, line.port.c_str(), programDir);
    if (!line.Use().dial && !line.Use().answer)
      r.ErrorTop(label + line.port + " can neither dial nor answer: its use is not dial, answer or both"
                 " (line edit " + line.port + " use=both)");
    for (size_t j = 0; j < seen.size(); ++j) {
      const std::string other = "line " + std::to_string(j + 1 + (first[0] ? 0 : 1));
      if (seen[j].first == line.port)
        r.ErrorTop(label + line.port + " is named twice (also " + other + "): one modem cannot serve two lines");
      else if (!device.empty() && seen[j].second == device)
        r.ErrorTop(label + line.port + " leads to " + device + " as " + other + " " + seen[j].first +
                   " does: one modem cannot serve two lines");
      else
        continue;
      break;  // the first line it repeats is enough
    }
    seen.emplace_back(line.port, device);
  }
}

// Settings that leave the program running but quietly not doing a part of
// its work, each with the command that mends it.
void CheckSettings(Report& r, const SettingsBlock& settings) {
  if (settings.answerRings == 0)
    r.WarnTop("answerRings is 0: the modem never answers, so no station can call in and nothing is"
              " ever received (set answerRings 2)");
  if (settings.keepLog == 0)
    r.WarnTop("keepLog is 0: no term.log is kept, so nothing tells afterwards what the calls did"
              " (set keepLog 1)");
  if (settings.toneDial == 0)
    r.WarnTop("toneDial is 0: numbers are dialled by pulse (ATDP), which most exchanges no longer"
              " take, and slowly (set toneDial 1)");
}

// program.opt's directories shared by the hosts of one station set: the
// program creates its lock files and pairs.key there, so each must be a
// directory this user may write (an unmounted share is the usual cause).
void CheckSharedDirectories(Report& r, const char* programDir) {
  ProgramOptions options;
  if (!LoadProgramOptions(programDir, options)) {
    r.ErrorTop(std::string(kProgramOptionsFileName) + " cannot be read: the program keeps the station locks and"
               " pairs.key in its own directory, apart from the other hosts");
    return;
  }
  const std::string locks = options.Get(kStationLockDirOption);
  if (!locks.empty())
    CheckDirectory(r, locks.c_str(), "station lock (stationLockDir)",
                   "no station is called, and every caller is told its station is busy", true, true);
  const std::string keys = options.Get(kPairKeysDirOption);
  if (!keys.empty())
    CheckDirectory(r, keys.c_str(), "pair key (pairKeysDir)",
                   "no pairing is kept, and a paired station's calls are refused", true, true);
}

// pairs.key as the program will read it: a file it cannot read refuses
// every paired call.
PairKeyTable CheckPairKeys(Report& r, const Configuration& config, const StationList& stations) {
  PairKeyTable pairs;
  std::string why;
  if (!LoadPairKeys(config.programDir, config.encryptionKey, pairs, why)) {
    r.ErrorTop(std::string(kPairKeysFileName) + " cannot be read (" + why +
               "): every call with a paired station is refused until it is restored, or the pairings are reset"
               " on both sides (station edit INDEX pairing=reset)");
    return {};
  }
  for (const auto& [login, entry] : pairs) {
    bool known = false;
    for (const StationRecord& st : stations) known = known || Terminated(st).login == login;
    if (!known)
      r.WarnTop(std::string(kPairKeysFileName) + " holds a pair key for the login \"" + login +
                "\", which no station has (a station deleted, or its login changed by hand)");
  }
  return pairs;
}

}  // namespace

int RunCheck(ToolSession& session, const Arguments& args) {
  if (!args.empty()) return Fail(kExitBadInput, "check takes no arguments");
  if (!session.Open(LockKind::Shared))
    return session.openFailure() == OpenFailure::Damaged ? kExitConfigDamaged : kExitConfigUnreadable;
  Report r;
  LocalTime now = SystemClock().Now();
  r.Line("now " + HourMinute(now.hour, now.minute));
  CheckPort(r, session.config.settings, session.config.programDir);
  CheckLines(r, session.config.settings, session.config.programDir);
  CheckSettings(r, session.config.settings);
  CheckSharedDirectories(r, session.config.programDir);
  StationSnapshot table = session.config.stations.Snapshot();
  PairKeyTable pairs = CheckPairKeys(r, session.config, *table);
  StationOptionsTable options;
  if (!LoadStationOptions(session.config.programDir, options))
    r.ErrorTop(std::string(kStationOptionsFileName) + " cannot be read: the program runs every station with the"
               " default options and dials no station's other numbers");
  for (size_t i = 0; i < table->size(); ++i) CheckStation(r, *table, i, now, pairs, options);
  if (r.errors() == 0 && r.warnings() == 0) {
    r.Line("nothing needs attention");
  } else {
    r.Line(r.errors() ? Counted(r.errors(), "error") + (r.warnings() ? ", " + Counted(r.warnings(), "warning") : "")
                      : Counted(r.warnings(), "warning"));
  }
  return r.errors() ? kExitErrorsFound : kExitOk;
}

}  // namespace brenko
