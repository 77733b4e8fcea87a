// brenko-config check: the window forecast and the warnings, exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "brenko_config_run.h"
#include "config/configuration.h"
#include "platform/text.h"
#include "sched/window_forecast.h"

using namespace brenko;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The other fields stay zero, so a forecast case depends on the window alone.
StationRecord Window(int sh, int sm, int eh, int em) {
  StationRecord s{};
  s.windowStartHour = sh;
  s.windowStartMinute = sm;
  s.windowEndHour = eh;
  s.windowEndMinute = em;
  return s;
}

// A window is open strictly between its ends. For 09:00-18:00 the first open minute is 09:01: at
// 08:30 that is 31 minutes away, and closing at 18:00 is 570 away. At 18:00 the next opening is
// 09:01 tomorrow, 15 hours and 1 minute or 901 minutes on, and the closing after it is a full
// 1440. The all-day window is shut at 23:59 and opens again at 00:01, 2 minutes later.
TEST(WindowForecast, NextOpeningAndClosingFollowTheTimersOwnTest) {
  // Both distances are in minutes from the given time. opensIn is 0 while the window is open, and
  // both are 0 when it never opens.
  struct Case {
    const char* what;
    StationRecord window;
    int hour, minute;
    bool everOpen, openNow;
    int opensIn, closesIn;
  } cases[] = {
      {"before the working day", Window(9, 0, 18, 0), 8, 30, true, false, 31, 570},
      {"at its start minute", Window(9, 0, 18, 0), 9, 0, true, false, 1, 540},
      {"inside", Window(9, 0, 18, 0), 12, 0, true, true, 0, 360},
      {"its last minute", Window(9, 0, 18, 0), 17, 59, true, true, 0, 1},
      {"at its end: tomorrow", Window(9, 0, 18, 0), 18, 0, true, false, 901, 1440},
      {"all day, at 23:59", Window(0, 0, 23, 59), 23, 59, true, false, 2, 1440},
      {"across midnight", Window(22, 0, 6, 0), 23, 0, false, false, 0, 0},
      {"all zero", Window(0, 0, 0, 0), 12, 0, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    LocalTime now{2026, 12, 20, c.hour, c.minute, 0};
    WindowForecast f = ForecastWindow(c.window, now);
    EXPECT_EQ(f.everOpen, c.everOpen) << c.what;
    EXPECT_EQ(f.openNow, c.openNow) << c.what;
    EXPECT_EQ(f.opensIn, c.opensIn) << c.what;
    EXPECT_EQ(f.closesIn, c.closesIn) << c.what;
  }
}

// The reasons are told apart by the times: 22:00-06:00 counts as crossing midnight, while
// 12:20-12:10, reversed within one hour, does not. 12:10-12:11 has its end after its start, yet
// 12:10 is not after the start and 12:11 is not before the end, so no minute is left. 24:00 lies
// past 23:59, the last minute a clock shows.
TEST(WindowForecast, SaysWhyAWindowNeverOpens) {
  EXPECT_EQ(WhyNeverOpen(Window(0, 0, 0, 0)), "all zero");
  EXPECT_EQ(WhyNeverOpen(Window(22, 0, 6, 0)), "it goes across midnight");
  EXPECT_EQ(WhyNeverOpen(Window(12, 20, 12, 10)), "its end is not after its start");
  EXPECT_EQ(WhyNeverOpen(Window(12, 10, 12, 10)), "its end is not after its start");
  EXPECT_EQ(WhyNeverOpen(Window(12, 10, 12, 11)), "no minute lies strictly between its ends");
  EXPECT_EQ(WhyNeverOpen(Window(24, 0, 24, 30)), "it starts when the day is over");
}

// SetUp builds a configuration with one station that draws no finding. Each test then changes
// something and runs the check, so the totals it expects, such as "2 errors, 1 warning", count
// only what the test itself brought in. A new finding that also fits this base would upset many
// tests at once.
class CheckCommand : public ::testing::Test {
 protected:
  TempDir programDir, configHome, inbox, outbox;
  int modemSide = -1;   // the pty's master: the line simulator's side
  std::string modem;    // its slave: the port the station opens
  // The program directory goes in front of the arguments and the private configuration home into
  // the environment, so both the commands that change settings and the check see the same files.
  ToolRun Config(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--dir", programDir.path};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(BRENKO_CONFIG_PATH, all, configHome.path);
  }
  // A failed ASSERT leaves only this helper, not the test that called it. The failure is recorded
  // and the test runs on with the setting unchanged, so the first failure reported is the one to
  // look at.
  void MustConfig(const std::vector<std::string>& args) {
    ToolRun run = Config(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  // A window the tool refuses, as config.bin written by other means (the
  // settings dialog of an older program, a copied file) may hold it.
  void StoreWindow(size_t station, int sh, int sm, int eh, int em) {
    // LoadConfiguration and SaveConfiguration run inside the test process here, so its own
    // environment must point at the private directory; RunProgram sets the variable only for the
    // tool. The value stays set afterwards.
    setenv("XDG_CONFIG_HOME", configHome.path.c_str(), 1);
    Configuration config;
    std::strcpy(config.programDir, programDir.path.c_str());
    ASSERT_EQ(LoadConfiguration(config, {}), LoadResult::Loaded);
    // The station number is a zero-based index here, while the tool counts from 1: station 2 is
    // the one the tool calls 3. The snapshot is copied, changed and put back as a whole, and at()
    // throws if there is no such station.
    StationList table = *config.stations.Snapshot();
    table.at(station).windowStartHour = sh;
    table.at(station).windowStartMinute = sm;
    table.at(station).windowEndHour = eh;
    table.at(station).windowEndMinute = em;
    config.stations.Replace(std::move(table));
    ASSERT_TRUE(SaveConfiguration(config, "", {}));
  }
  // This replaces the whole file, so a test must repeat the COM1 line if it still needs that port.
  void WritePorts(const std::string& text) { WriteWholeFile(programDir / "ports", text); }
  void SetUp() override {
    // The master stays open for the whole test, because the slave path stops being usable once it
    // is closed. O_NOCTTY keeps the terminal from becoming the controlling one of the test
    // process.
    modemSide = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(modemSide, 0);
    ASSERT_EQ(grantpt(modemSide), 0);
    ASSERT_EQ(unlockpt(modemSide), 0);
    modem = ptsname(modemSide);
    // The comment line and the empty line are there to be skipped: the sound configuration has to
    // pass without a finding about them.
    WritePorts("# the modem\nCOM1=" + modem + "\n\n");
    // Each pair is copied so that "set" can be put in front, which gives for example: set
    // answerRings 2.
    for (std::vector<std::string> set : {std::vector<std::string>{"portName", "COM1"},
                                         {"answerRings", "2"}, {"keepLog", "1"}, {"toneDial", "1"}}) {
      set.insert(set.begin(), "set");
      MustConfig(set);
    }
    // Ten characters: just long enough to draw no warning.
    ASSERT_EQ(Config({"station", "add", "name=A", "login=a", "password=0123456789", "window=00:00-23:59",
                      "phone=8 (495) 123-45-67,,*70W", "inboxDir=" + inbox.path, "outboxDir=" + outbox.path})
                  .exitCode,
              0);
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped at a failed assertion, so the descriptor may still be
    // -1.
    if (modemSide >= 0) close(modemSide);
  }
};

TEST_F(CheckCommand, SoundConfigurationNeedsNoAttention) {
  ToolRun run = Config({"check"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("port COM1: " + modem));
  EXPECT_THAT(run.out, HasSubstr("dialing window 00:00-23:59: "));
  EXPECT_THAT(run.out, HasSubstr("nothing needs attention"));
  EXPECT_THAT(run.out, Not(HasSubstr("warning")));

  // A network serial port is named, not called: a connection of the
  // check's own would take the server's port from the running program.
  WritePorts("COM1=rfc2217://127.0.0.1:1\n");
  run = Config({"check"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("port COM1: rfc2217://127.0.0.1:1 (a network serial port; the check does not connect to it)"));
  EXPECT_THAT(run.out, Not(HasSubstr("warning")));
}

// What will never work as it stands: each an error, and the check fails.
TEST_F(CheckCommand, FindsWhatWillNeverWorkAndFails) {
  WritePorts("COM1=/etc/passwd\nCOM2 /dev/ttyUSB0\n=/dev/ttyS1\n");
  // The outbox is the first station's directory spelled with "/." at the end, so comparing the
  // paths as plain text would miss it. Three findings come from the ports file and five from this
  // station: phone, inbox, outbox, login and the absent password. That makes the 8 errors, and the
  // repeated name is the warning.
  MustConfig({"station", "add", "name=A", "login=a", "phone=8-800-OFFICE", "inboxDir=" + programDir / "gone",
              "outboxDir=" + outbox.path + "/."});
  ToolRun run = Config({"check"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  for (const std::string& error : {
           std::string("error: port COM1: /etc/passwd is not a terminal device: no modem ever answers there"),
           "error: " + programDir / "ports" + " line 2: \"COM2 /dev/ttyUSB0\" is not NAME=DEVICE",
           "error: " + programDir / "ports" + " line 3: \"=/dev/ttyS1\" is not NAME=DEVICE",
           std::string("  error: phone \"8-800-OFFICE\" holds \"O\", which a modem does not dial"),
           "  error: inbox directory " + programDir / "gone" + " does not exist",
           std::string("  error: same outbox as station 1: each file goes to whichever of the two"),
           std::string("  error: same login as station 1"),
           std::string("  error: no password: its calls are refused (station edit 2 password=...)"),
           std::string("  warning: same name as station 1"),
           std::string("\n8 errors, 1 warning\n"),
       })
    EXPECT_THAT(run.out, HasSubstr(error));
}

// The other numbers a station is dialled at (stations.opt) are checked as
// its phone is: an undialable one fails the check, a repeat is a warning,
// and numbers with no phone before them are an error.
TEST_F(CheckCommand, ChecksTheOtherNumbersLikeThePhone) {
  // Of the three numbers the first is good, the second holds a letter and the third repeats the
  // station's phone. With station 2, which has another number but no phone, that makes 2 errors
  // and 1 warning.
  MustConfig({"station", "edit", "1", "otherPhones=8 (495) 765-43-21 | 8-800-OFFICE | 8 (495) 123-45-67,,*70W"});
  MustConfig({"station", "add", "name=B", "login=b", "password=0123456789", "window=00:00-23:59",
              "otherPhones=222", "inboxDir=" + inbox.path, "outboxDir=" + programDir.Sub("out-b")});
  ToolRun run = Config({"check"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  for (const std::string& text : {
           std::string("  other numbers, dialled in turn after the phone: 3"),
           std::string("  error: otherPhones number \"8-800-OFFICE\" holds \"O\", which a modem does not dial"),
           std::string("  warning: the number 8 (495) 123-45-67,,*70W is listed twice"),
           std::string("  error: otherPhones but no phone: every call first dials an empty number (station edit 2"
                       " phone=...)"),
           std::string("\n2 errors, 1 warning\n"),
       })
    EXPECT_THAT(run.out, HasSubstr(text));
  // The closing quote is part of the search because the finding about an undialable number puts it
  // in quotes. The good number may therefore appear in the output, but not quoted like that.
  EXPECT_THAT(run.out, Not(HasSubstr("765-43-21\"")));

  // Clearing the list must also remove the line that counts the other numbers, not show it with a
  // zero.
  MustConfig({"station", "edit", "1", "otherPhones="});
  MustConfig({"station", "delete", "2"});
  run = Config({"check"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, Not(HasSubstr("other numbers")));
}

// A "tcp:" number is a TCP address, not dialled: it must be host:port, and
// a station set to secure=off is never called there.
TEST_F(CheckCommand, ChecksTcpNumbersAndTheirSecureCalls) {
  // The phone is a bracketed IPv6 address with a port and passes, though its colons could confuse
  // a simple split. The other number has a host but no port and is the one error.
  MustConfig({"station", "edit", "1", "phone=tcp:[::1]:7100", "otherPhones=tcp:branch.example"});
  ToolRun run = Config({"check"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("  error: otherPhones number \"tcp:branch.example\" is not of the form tcp:host:port"));
  EXPECT_THAT(run.out, HasSubstr("\n1 error"));
  // The malformed number is removed in the same step, so the failure that follows comes from
  // secure=off alone, with the phone unchanged.
  MustConfig({"station", "edit", "1", "otherPhones=", "secure=off"});
  run = Config({"check"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("  error: phone \"tcp:[::1]:7100\" is a TCP address, and a call over TCP must be"
                                 " secure: with secure=off it is never called there"));
  MustConfig({"station", "edit", "1", "secure=auto"});
  run = Config({"check"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

// Unusual but valid: said, and the check still passes (a start-up gate
// must let an answer-only head office start).
TEST_F(CheckCommand, WarnsOfWhatIsUnusualButValidAndPasses) {
  // COM7 has no line in the ports file, so it falls back to the device /dev/ttyS6, one number
  // lower. The expected warning needs a machine on which that device does not exist.
  ASSERT_EQ(Config({"set", "portName", "COM7"}).exitCode, 0);
  // The window 00:00-00:00 is accepted as a station that only answers, and it draws no warning;
  // only the absent outbox does.
  MustConfig({"station", "add", "name=Head office", "login=h", "password=0123456789", "window=00:00-00:00",
              "inboxDir=" + inbox.path});
  MustConfig({"station", "add", "name=C", "login=c", "password=0123456789", "window=09:00-18:00",
              "inboxDir=" + inbox.path});
  // Index 2 is station C, added above with a valid window that is now overwritten. The four
  // warnings are the port, this window and the absent outboxes of the two added stations.
  StoreWindow(2, 22, 0, 6, 0);
  ToolRun run = Config({"check"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  for (const std::string& text : {
           std::string("warning: port COM7: no device /dev/ttyS6: the program cannot open a modem until it appears"),
           std::string("dialing window 00:00-00:00: none: the station only answers"),
           std::string("its window never opens (it goes across midnight)"),
           std::string("no outbox directory"),
           std::string("\n4 warnings\n"),
       })
    EXPECT_THAT(run.out, HasSubstr(text));
  EXPECT_THAT(run.out, Not(HasSubstr("error")));
}

TEST_F(CheckCommand, TellsSettingsAndLoginsThatStopAPartOfTheWork) {
  // The status also chooses the total expected below: 1 means one error, 0 means one warning. The
  // password case has six Cyrillic letters and three digits, 9 characters but 15 bytes in UTF-8,
  // so a length counted in bytes would pass the limit of 10 and give no warning.
  struct Case {
    std::vector<std::string> change, undo;
    std::string finding;
    int status;
  } cases[] = {
      {{"set", "answerRings", "0"}, {"set", "answerRings", "2"},
       "warning: answerRings is 0: the modem never answers, so no station can call in and nothing is"
       " ever received (set answerRings 2)",
       0},
      {{"set", "keepLog", "0"}, {"set", "keepLog", "1"},
       "warning: keepLog is 0: no term.log is kept, so nothing tells afterwards what the calls did"
       " (set keepLog 1)",
       0},
      {{"set", "toneDial", "0"}, {"set", "toneDial", "1"},
       "warning: toneDial is 0: numbers are dialled by pulse (ATDP), which most exchanges no longer take,"
       " and slowly (set toneDial 1)",
       0},
      {{"station", "edit", "1", "login="}, {"station", "edit", "1", "login=a"},
       "  error: no login: it can never be identified when it calls, and cannot log in when we call it"
       " (station edit 1 login=NAME)",
       1},
      // Nine characters, though more bytes as the terminal types them.
      {{"station", "edit", "1", "password=" + Cp1251ToUtf8("Пароль123")}, {"station", "edit", "1", "password=0123456789"},
       "  warning: password shorter than 10 characters: whoever takes part in a secure call with this"
       " station can test guesses of it offline (station edit 1 password=...)",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change[1] + " " + c.change.back());
    MustConfig(c.change);
    ToolRun run = Config({"check"});
    EXPECT_EQ(run.exitCode, c.status);
    // The added newline means the finding must end its line exactly there, so extra words after
    // the advice fail the test.
    EXPECT_THAT(run.out, HasSubstr(c.finding + "\n"));
    // A total of exactly one also shows that the case before it was undone; a leftover setting
    // would be counted here.
    EXPECT_THAT(run.out, HasSubstr(c.status ? "\n1 error\n" : "\n1 warning\n")) << run.out;
    MustConfig(c.undo);
  }
  EXPECT_EQ(Config({"check"}).exitCode, 0) << "every change undone";
}

// Two empty logins are equal as text, so a plain comparison would report them as shared. Instead
// each station gets its own error, which makes the 2 errors in the total.
TEST_F(CheckCommand, StationsWithoutALoginAreNotTakenForOneLoginUsedTwice) {
  MustConfig({"station", "edit", "1", "login="});
  MustConfig({"station", "add", "name=B", "password=0123456789", "window=00:00-23:59", "inboxDir=" + inbox.path});
  ToolRun run = Config({"check"});
  EXPECT_THAT(run.out, HasSubstr("edit 1 login=NAME"));
  EXPECT_THAT(run.out, HasSubstr("edit 2 login=NAME"));
  EXPECT_THAT(run.out, Not(HasSubstr("same login")));
  EXPECT_THAT(run.out, HasSubstr("\n2 errors, 1 warning\n"));  // and B has no outbox
}

TEST_F(CheckCommand, ListsOutboxFilesThatCanNeverBeSent) {
  // CON is a reserved device name on Windows. The second file has an ordinary name and shows that
  // the check picks out single files and does not complain about the whole outbox.
  WriteWholeFile(outbox / "CON", "x");
  WriteWholeFile(outbox / "ok.txt", "x");
  ToolRun run = Config({"check"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("warning: outbox file CON can never be sent: no station accepts its name"));
  EXPECT_THAT(run.out, Not(HasSubstr("ok.txt")));
}

// A file it cannot read is no finding: its own status, as the service's.
TEST_F(CheckCommand, ExitStatusTellsAFileItCannotReadFromAFinding) {
  // Status 1 is kept for findings, so a script can tell them apart from a wrong command line (2),
  // a program directory that is not there (66) and a damaged file (65).
  EXPECT_EQ(Config({"check", "extra"}).exitCode, 2);
  EXPECT_EQ(RunProgram(BRENKO_CONFIG_PATH, {"--dir", programDir / "missing", "check"}, configHome.path).exitCode, 66);
  std::string file = ReadWholeFile(programDir / "config.bin");
  // Cutting off just the last byte is enough: a file that is slightly too short must be refused
  // and not read as far as it goes.
  WriteWholeFile(programDir / "config.bin", file.substr(0, file.size() - 1));
  ToolRun run = Config({"check"});
  EXPECT_EQ(run.exitCode, 65) << run.err;
  EXPECT_THAT(run.err, HasSubstr("is damaged"));
}

// Run as the service's user, as ExecStartPre= runs it: what that user may
// not open or write is an error even when root could.
// The directories the hosts of one station set share (program.opt): one
// that is not there (a share not mounted) or is a file is an error; set
// and sound, they draw nothing.
TEST_F(CheckCommand, ChecksTheSharedLockAndPairKeyDirectories) {
  WriteWholeFile(programDir / "a-file", "not a directory\n");
  // Setting a directory that does not exist is accepted, so it is the check that has to find it.
  // The other setting names something that exists but is a regular file, which gets a different
  // message.
  MustConfig({"set", "stationLockDir", programDir / "share/locks"});
  MustConfig({"set", "pairKeysDir", programDir / "a-file"});
  ToolRun run = Config({"check"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("\nerror: station lock (stationLockDir) directory " + programDir / "share/locks" +
                                 " does not exist: no station is called, and every caller is told its station is busy"));
  EXPECT_THAT(run.out, HasSubstr("\nerror: pair key (pairKeysDir) directory " + programDir / "a-file" +
                                 " is not a directory: no pairing is kept"));
  EXPECT_THAT(run.out, HasSubstr("\n2 errors\n"));

  // This creates the parent as well, so one call makes both settings sound: the locks use
  // share/locks and the pair keys use share itself.
  std::filesystem::create_directories(programDir.path + "/share/locks");
  MustConfig({"set", "pairKeysDir", programDir / "share"});
  run = Config({"check"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("nothing needs attention"));
}

TEST_F(CheckCommand, FindsWhatTheServicesUserMayNotUse) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files another user may not use";
  ASSERT_EQ(chmod(modem.c_str(), 0600), 0);  // root's own, as a tty without the group dialout's rights
  // The iterator lists what is inside a directory but not the directory itself, so the three
  // directories follow in a second loop. The numeric owner 65534 has to be the same user as the
  // "nobody" named to setpriv below, or that user could not use its own files.
  for (const std::string& d : {programDir.path, configHome.path, outbox.path})
    for (const auto& e : std::filesystem::recursive_directory_iterator(d)) ASSERT_EQ(chown(e.path().c_str(), 65534, 65534), 0);
  for (const std::string& d : {programDir.path, configHome.path, outbox.path}) ASSERT_EQ(chown(d.c_str(), 65534, 65534), 0);
  // The inbox is left out of the change of owner: the user can list it but not write to it.
  // Together with the port, closed to others by mode 0600, it gives the 2 errors.
  ASSERT_EQ(chmod(inbox.path.c_str(), 0755), 0);  // root's, readable, not writable by others
  // The tool runs under the other user's real identity, so the system itself refuses access.
  // Clearing the groups matters because supplementary groups kept from root could still grant it.
  ToolRun run = RunProgram("/usr/bin/setpriv",
                           {"--reuid=nobody", "--regid=nogroup", "--clear-groups", BRENKO_CONFIG_PATH, "--dir",
                            programDir.path, "check"},
                           configHome.path);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("error: port COM1: " + modem + " cannot be opened by this user: Permission denied"
                                 " (it belongs to root:"));
  EXPECT_THAT(run.out, HasSubstr("this user is nobody:nogroup)"));
  EXPECT_THAT(run.out, HasSubstr("  error: inbox directory " + inbox.path +
                                 " cannot be written by this user (nobody:nogroup): its calls are refused"));
  EXPECT_THAT(run.out, HasSubstr("\n2 errors\n"));
}

}  // namespace

// lines.opt: each line's port is checked as the settings' port is; a port
// named twice (the settings' port is line 1) or two names for one device,
// and a line whose use is unreadable, are errors. A network serial port is
// no tty and needs none.
TEST_F(CheckCommand, ChecksEveryLineAndPortsNamedTwice) {
  const int second = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(second, 0);
  ASSERT_EQ(grantpt(second), 0);
  ASSERT_EQ(unlockpt(second), 0);
  // The name is copied into a string at once, because ptsname may reuse its buffer on the next
  // call.
  const std::string modem2 = ptsname(second);
  // COM3 is no terminal and COM4 shares a device with COM1, yet the first check passes: entries in
  // the ports file that no line uses draw no finding.
  WritePorts("COM1=" + modem + "\nCOM2=" + modem2 + "\nCOM3=/etc/passwd\nCOM4=" + modem + "\n");
  WriteWholeFile(programDir / "lines.opt", "COM2\tuse=dial\r\nrfc2217://127.0.0.1:1\tuse=answer\r\n");
  ToolRun run = Config({"check"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("line 2 port COM2: " + modem2 + "\n"));
  EXPECT_THAT(run.out, HasSubstr("line 3 port rfc2217://127.0.0.1:1: rfc2217://127.0.0.1:1 (a network serial port"));
  EXPECT_THAT(run.out, HasSubstr("nothing needs attention"));

  WriteWholeFile(programDir / "lines.opt", "COM2\tuse=sometimes\r\nCOM1\r\nCOM3\r\nCOM4\r\n");
  run = Config({"check"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  for (const std::string& error : {
           std::string("error: line 2 port COM2 can neither dial nor answer"),
           std::string("error: line 3 port COM1 is named twice (also line 1)"),
           std::string("error: line 4 port COM3: /etc/passwd is not a terminal device"),
           "error: line 5 port COM4 leads to " + modem + " as line 1 COM1 does",
           std::string("\n4 errors\n"),
       })
    EXPECT_THAT(run.out, HasSubstr(error));
  // The second terminal has to stay open until both checks have run, since its slave is the device
  // COM2 leads to.
  close(second);
}
