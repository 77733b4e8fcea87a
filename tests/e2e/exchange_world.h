// Stations exchanging files for real: modemsim with one modem per station,
// and one brenko-terminal per station in its own directory (config.bin,
// term.log, inbox, outbox, and a private XDG_CONFIG_HOME with the ports file),
// configured with brenko-config. Everything waits on files and log lines with
// generous limits, never on fixed sleeps.
#pragma once
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace brenko;

namespace exchange {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Seconds since midnight of a term.log line's "hh:mm:ss" stamp.
inline int StampSeconds(const std::string& line) {
  int h = 0, m = 0, s = 0;
  std::sscanf(line.c_str(), "%d:%d:%d", &h, &m, &s);
  return h * 3600 + m * 60 + s;
}

// The bytes modem `from` sent in call `call`, from modemsim's transcript
// (-1 until that call has ended).
inline long long BytesSent(const std::string& transcript, int call, const std::string& from) {
  std::string tag = "call " + std::to_string(call) + " ended";
  size_t at = transcript.find(tag);
  if (at == std::string::npos) return -1;
  size_t end = transcript.find('\n', at);
  std::string line = transcript.substr(at, end - at);
  size_t sent = line.find("; " + from + " -> ");
  if (sent == std::string::npos) return -1;
  return std::stoll(line.substr(line.find(": ", sent) + 2));
}

// The log lines (CP1251) whose text after the stamp is exactly `text`.
inline std::vector<std::string> LinesOf(const std::string& log, const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 11 && line.substr(11) == text) found.push_back(line);
  return found;
}

struct Peer {
  std::string name;      // how this station calls the peer
  std::string station;   // the peer's directory name in the world ("B")
  std::string login = "branch", password = "secret";
  // Empty: none given, so the window stays all zero and never opens (the
  // tool refuses to be told a window that never opens).
  std::string window = "00:00-23:59";
};

// A dialing window is open from the minute after its start to the minute
// before its end, so the tests' whole day ("00:00-23:59") is closed in the
// day's last and first minute. The test and the stations it starts run in
// a time zone where it is midday now: no test meets midnight, however late
// the run. Once for the process, so that every time it reads agrees.
inline void MoveToMidday() {
  static const bool moved = [] {
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    const int east = (12 - utc.tm_hour + 36) % 24 - 12;  // hours ahead of UTC, -12..11
    char tz[16];
    std::snprintf(tz, sizeof tz, "MID%+d", -east);  // POSIX counts the offset westward
    setenv("TZ", tz, 1);
    tzset();
    return true;
  }();
  (void)moved;
}

class World : public ::testing::Test {
 protected:
  // Station directory names and their phone numbers, e.g. {{"A","101"},{"B","202"}}.
  void StartLine(const std::vector<std::pair<std::string, std::string>>& stations,
                 const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {MODEMSIM_PATH};
    for (const auto& [station, number] : stations) {
      numbers_[station] = number;
      fs::create_directories(Dir(station) / "inbox");
      fs::create_directories(Dir(station) / "outbox");
      fs::create_directories(Dir(station) / "xdg" / "brenko-terminal");
      WriteWholeFile(Dir(station) / "xdg" / "brenko-terminal" / "ports",
               "COM1=" + ModemPath(station).string() + "\n");
      argv.push_back("--modem");
      argv.push_back(ModemPath(station).string() + "=" + number);
    }
    for (const char* option : {"--rate", "20000", "--latency", "10", "--log"}) argv.push_back(option);
    argv.push_back((root_ / "modemsim.log").string());
    argv.insert(argv.end(), extra.begin(), extra.end());
    line_ = std::make_unique<ChildProcess>(argv, root_.string());
    ASSERT_TRUE(line_->WaitForOutput("READY", 30s)) << line_->Errors();
  }

  // An extra modem path for a test to drive by hand.
  fs::path ModemPath(const std::string& station) const { return root_ / ("modem-" + station); }

  void Configure(const std::string& station, const std::vector<Peer>& peers,
                 std::map<std::string, std::string> settings = {}) {
    std::map<std::string, std::string> all = {
        {"portName", "COM1"}, {"toneDial", "1"},    {"keepLog", "1"},     {"checkInterval", "1"},
        {"answerRings", "1"}, {"dialAttempts", "0"}, {"retryPause", "3"}};
    for (const auto& [k, v] : settings) all[k] = v;
    for (const auto& [field, value] : all) ASSERT_NO_FATAL_FAILURE(Tool(station, {"set", field, value}));
    for (const Peer& p : peers) {
      fs::create_directories(Dir(station) / "inbox" / p.station);
      fs::create_directories(Dir(station) / "outbox" / p.station);
      std::vector<std::string> add = {"station", "add", "name=" + Cp1251ToUtf8(p.name), "phone=" + numbers_[p.station],
                                      "login=" + p.login, "password=" + p.password,
                                      "inboxDir=" + Inbox(station, p.station).string(),
                                      "outboxDir=" + Outbox(station, p.station).string()};
      if (!p.window.empty()) add.push_back("window=" + p.window);
      ASSERT_NO_FATAL_FAILURE(Tool(station, add));
    }
  }

  // Stations started from here on speak the basic protocol only (tests of
  // that protocol's own recovery).
  bool basicProtocol = false;
  // What stations are started through (setpriv to another user), if anything.
  std::vector<std::string> launcher;

  // Root hides faults of ports, owners and directories: as root, stations
  // started from here on run as nobody:nogroup (as anyone else, as that
  // user). False when root has no such user to run them as.
  bool RunStationsAsNobody() {
    if (geteuid() != 0) return true;
    const passwd* user = getpwnam("nobody");
    const group* grp = getgrnam("nogroup");
    if (!user || !grp) return false;
    stationUid_ = user->pw_uid;
    stationGid_ = grp->gr_gid;
    launcher = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    return true;
  }
  // The stations' directories and the ptys of `stations`' modems become
  // that user's (nothing to do when the stations run as the test's user).
  void HandOver(const std::vector<std::string>& stations) {
    if (launcher.empty()) return;
    ASSERT_NO_FATAL_FAILURE(HandOverTree(Root()));
    for (const std::string& station : stations)
      ASSERT_EQ(chown(fs::canonical(ModemPath(station)).c_str(), stationUid_, stationGid_), 0);
  }

  // `dir` and everything under it become that user's.
  void HandOverTree(const fs::path& dir) {
    if (launcher.empty()) return;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      ASSERT_EQ(lchown(entry.path().c_str(), stationUid_, stationGid_), 0) << entry.path();
    ASSERT_EQ(chown(dir.c_str(), stationUid_, stationGid_), 0);
  }

  void Start(const std::string& station) {
    std::vector<std::string> argv = launcher;
    for (std::string arg : {std::string(BRENKO_TERMINAL_PATH), std::string("--dir"), Dir(station).string()})
      argv.push_back(arg);
    if (basicProtocol) argv.push_back("--basic-protocol");
    programs_[station] = std::make_unique<ChildProcess>(argv, root_.string(),
        std::map<std::string, std::string>{{"XDG_CONFIG_HOME", (Dir(station) / "xdg").string()}});
    ASSERT_TRUE(Program(station).WaitForOutput("Welcome to the Brenko Terminal", 30s))
        << Program(station).Errors();
  }
  // Stops a station the way a user does (SIGTERM); its modem drops the line.
  void Stop(const std::string& station) { EXPECT_EQ(Program(station).Stop(SIGTERM), 0); }

  ChildProcess& Program(const std::string& station) { return *programs_.at(station); }
  fs::path Dir(const std::string& station) const { return root_ / station; }
  const fs::path& Root() const { return root_; }
  // Where `station` keeps files from and for `peer`.
  fs::path Inbox(const std::string& station, const std::string& peer) const {
    return Dir(station) / "inbox" / peer;
  }
  fs::path Outbox(const std::string& station, const std::string& peer) const {
    return Dir(station) / "outbox" / peer;
  }
  std::string Log(const std::string& station) const { return ReadWholeFile(Dir(station) / "term.log"); }
  std::string LineLog() const { return ReadWholeFile(root_ / "modemsim.log"); }
  // Status panel lines as the console shows them (UTF-8), for the CP1251 `text`.
  bool Shown(const std::string& station, const std::string& text) {
    return Program(station).Output().find(Cp1251ToUtf8(text) + "\n") != std::string::npos;
  }

  bool WaitForLog(const std::string& station, const std::string& text, int count = 1,
                  std::chrono::milliseconds limit = 240s) {
    return WaitUntil([&] { return LinesOf(Log(station), text).size() >= size_t(count); }, limit);
  }
  bool WaitForFile(const fs::path& path, const std::string& bytes, std::chrono::milliseconds limit = 240s) {
    return WaitUntil([&] { return fs::exists(path) && ReadWholeFile(path) == bytes; }, limit);
  }
  bool WaitForGone(const fs::path& path, std::chrono::milliseconds limit = 240s) {
    return WaitUntil([&] { return !fs::exists(path); }, limit);
  }

  // Bytes held in the receiver's partial area of `inbox`.
  static uintmax_t PartialBytes(const fs::path& inbox) {
    uintmax_t total = 0;
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(inbox / ".brenko-partial", ignored))
      if (e.is_regular_file()) total += e.file_size();
    return total;
  }

  // The commands modem `number` was given, in order, from the transcript.
  std::vector<std::string> CommandsOf(const std::string& number) const {
    std::vector<std::string> found;
    std::istringstream in(LineLog());
    const std::string tag = "modem " + number + ": ";
    for (std::string line; std::getline(in, line);) {
      size_t at = line.find(tag);
      if (at != std::string::npos) found.push_back(line.substr(at + tag.size()));
    }
    return found;
  }

  void SetUp() override {
    MoveToMidday();
    root_ = fs::path("/tmp") / ("brenko-e2e-" + std::to_string(getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    programs_.clear();
    line_.reset();
    if (HasFailure()) {
      for (const auto& [station, number] : numbers_)
        std::fprintf(stderr, "---- %s term.log\n%s", station.c_str(),
                     Cp1251ToUtf8(ReadWholeFile(Dir(station) / "term.log")).c_str());
      std::fprintf(stderr, "---- modemsim.log\n%s", LineLog().c_str());
    } else {
      fs::remove_all(root_);
    }
  }

  void Tool(const std::string& station, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {BRENKO_CONFIG_PATH, "--dir", Dir(station).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // The tool reads its arguments in the terminal's encoding: UTF-8 here.
    ChildProcess tool(argv, root_.string(),
                      {{"XDG_CONFIG_HOME", (Dir(station) / "xdg").string()}, {"LANG", "C.UTF-8"}});
    ASSERT_EQ(tool.Wait(30s), 0) << tool.Errors();
  }

  fs::path root_;
  std::map<std::string, std::string> numbers_;
  std::unique_ptr<ChildProcess> line_;
  std::map<std::string, std::unique_ptr<ChildProcess>> programs_;
  uid_t stationUid_ = 0;
  gid_t stationGid_ = 0;
};

// The window "HH:MM-HH:MM" from `fromNow` minutes ahead of the local time to
// `toNow` minutes ahead, or empty when it would cross midnight.
inline std::string WindowFromNow(int fromNow, int toNow) {
  std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  int from = now.tm_hour * 60 + now.tm_min + fromNow, to = now.tm_hour * 60 + now.tm_min + toNow;
  if (from < 0 || to > 23 * 60 + 59) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d-%02d:%02d", from / 60, from % 60, to / 60, to % 60);
  return text;
}

}  // namespace exchange
