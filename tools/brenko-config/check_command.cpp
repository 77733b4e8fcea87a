// check: the configuration as the program will act on it: each station's
// dialing window, and a warning for whatever would silently never work.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/field_text.h"
#include "sched/unsendable.h"
#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/port_device.h"
#include "tools/brenko-config/window_forecast.h"

namespace brenko {

namespace {

constexpr int kExitNeedsAttention = 1;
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
  void Warn(const std::string& text) {
    PrintLine("  warning: " + text);
    ++warnings_;
  }
  void WarnTop(const std::string& text) {
    PrintLine("warning: " + text);
    ++warnings_;
  }
  int warnings() const { return warnings_; }

 private:
  int warnings_ = 0;
};

void CheckWindow(Report& r, const StationRecord& s, const LocalTime& now) {
  WindowForecast f = ForecastWindow(s, now);
  std::string text = "  dialing window " + WindowText(s) + ": ";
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

void CheckDirectory(Report& r, const char* dir, const char* what, const char* consequence) {
  if (dir[0] == 0) {
    r.Warn(std::string("no ") + what + " directory: " + consequence);
  } else if (!IsDirectory(dir)) {
    r.Warn(std::string(what) + " directory " + dir +
           (PathExists(dir) ? " is not a directory: " : " does not exist: ") + consequence);
  }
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

void CheckStation(Report& r, const StationList& table, size_t i, const LocalTime& now) {
  StationRecord s = Terminated(table[i]);
  r.Line("station " + std::to_string(i + 1) + " \"" + s.name + "\":");
  CheckWindow(r, s, now);
  CheckDirectory(r, s.outboxDir, "outbox", "nothing is ever sent to this station");
  CheckOutboxFiles(r, s.outboxDir);
  CheckDirectory(r, s.inboxDir, "inbox", "its calls are refused and no file is stored");
  if (s.password[0] == 0) {
    r.Warn("no password: its calls are refused");
  } else if (std::strlen(s.password) < kShortPassword) {
    r.Warn("password shorter than " + std::to_string(kShortPassword) +
           " characters: whoever takes part in a secure call with this station can test guesses of it"
           " offline (station edit " + std::to_string(i + 1) + " password=...)");
  }
  if (s.login[0] == 0) {
    r.Warn("no login: it can never be identified when it calls, and cannot log in when we call it"
           " (station edit " + std::to_string(i + 1) + " login=NAME)");
    return;  // a login used twice is told for the ones that have one
  }
  for (size_t j = 0; j < i; ++j) {
    if (std::strcmp(Terminated(table[j]).login, s.login) != 0) continue;
    r.Warn("same login as station " + std::to_string(j + 1) +
           ": this station can never be identified when it calls");
    break;
  }
}

void CheckPort(Report& r, const SettingsBlock& settings, const char* programDir) {
  char name[sizeof settings.portName + 1] = {};
  std::memcpy(name, settings.portName, sizeof settings.portName);
  std::string device;
  if (name[0] == 0)
    r.WarnTop("no port named: the program cannot open a modem");
  else if (!PortDeviceExists(name, programDir, device))
    r.WarnTop(std::string("port ") + name + ": no device " + device + ": the program cannot open a modem");
  else
    r.Line(std::string("port ") + name + ": " + device);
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

}  // namespace

int RunCheck(ToolSession& session, const Arguments& args) {
  if (!args.empty()) return Fail(kExitBadInput, "check takes no arguments");
  if (!session.Open(LockKind::Shared)) return kExitFileError;
  Report r;
  LocalTime now = SystemClock().Now();
  r.Line("now " + HourMinute(now.hour, now.minute));
  CheckPort(r, session.config.settings, session.config.programDir);
  CheckSettings(r, session.config.settings);
  StationSnapshot table = session.config.stations.Snapshot();
  for (size_t i = 0; i < table->size(); ++i) CheckStation(r, *table, i, now);
  if (r.warnings() == 0) {
    r.Line("nothing needs attention");
    return kExitOk;
  }
  r.Line(std::to_string(r.warnings()) + (r.warnings() == 1 ? " warning" : " warnings"));
  return kExitNeedsAttention;
}

}  // namespace brenko
