// brenko-config as its users run it: every field round-trips into
// config.bin byte for byte, bad input changes nothing, secrets stay hidden.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "brenko_config_run.h"
#include "config/configuration.h"
#include "config/scramble.h"
#include "platform/text.h"
#include "tests/support/config_dirs.h"

using namespace brenko;

namespace {

// Built with a length, so NULs are kept and a comparison covers every byte, those after a text's
// end included.
std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// Literals here are CP1251 (as stored); the terminal speaks UTF-8.
std::string U(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

// Each Tool call is a new process, so one command's effect reaches the next only through the files
// under programDir and configHome. That is why the tests compare whole files between runs.
class BrenkoConfigTest : public ConfigDirs {
 protected:
  // Arguments and input are given as CP1251 and typed as UTF-8.
  ToolRun Tool(std::vector<std::string> args, const std::string& input = "") {
    for (std::string& a : args) a = U(a);
    // Put in front only after the conversion above: the directory is passed as it is, not recoded
    // from CP1251.
    args.insert(args.begin(), {"--dir", programDir.path});
    return RunProgram(BRENKO_CONFIG_PATH, args, configHome.path, U(input));
  }
  // For steps that have to succeed. The ASSERT leaves only this helper, so after a failure the
  // calling test still goes on with its next line. `args` must not be empty, as the message names
  // args[0].
  void MustRun(std::vector<std::string> args, const std::string& input = "") {
    ToolRun run = Tool(args, input);
    ASSERT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
  }
  // The key file's content for a typed key, which is CP1251 here and at most 255 bytes, to leave
  // room for the NUL.
  static std::string StoredKey(const char* typed) {
    char key[256] = {};
    std::strcpy(key, typed);
    return ScrambleKey(key);
  }
  // config.bin as the program writes it under `storedKey`.
  static std::string FileOf(SettingsBlock s, StationList records, const std::string& storedKey) {
    // Both blocks are scrambled in place, but they are copies taken by value, so the caller's
    // plain records stay fit for later comparisons. The settings take 100 bytes and each station
    // 928, which makes 1956 for two stations. `storedKey` is what StoredKey returns, not the typed
    // text.
    ScrambleBlock(&s, storedKey.c_str(), 100);
    ScrambleBlock(records.data(), storedKey.c_str(), int32_t(records.size() * 928));
    return Bytes(&s, 100) + Bytes(records.data(), records.size() * 928);
  }
};

// Fills the files through the tool alone, then builds the same content by hand and compares it
// three ways: the raw scrambled file, the records as LoadConfiguration reads them back, and the
// autostart entry.
TEST_F(BrenkoConfigTest, EveryFieldRoundTripsByteForByteAndSurvivesAKeyChange) {
  MustRun({"key"}, "первый\n");
  // The last value is the largest a signed 32-bit number holds; the next test shows that one more
  // is refused.
  const std::vector<std::vector<std::string>> sets = {
      {"toneDial", "1"},      {"autoStart", "1"},      {"keepLog", "1"},
      {"hideToTray", "1"},    {"alwaysOnTop", "1"},    {"portName", "COM7"},
      {"checkInterval", "45"}, {"answerRings", "3"},   {"dialAttempts", "5"},
      {"retryPause", "2147483647"},
  };
  for (const auto& s : sets) MustRun({"set", s[0], s[1]});
  // Awkward values on purpose: a space inside a path, a second "=" that must stay in the password,
  // and an end of 24:00, which is stored as hour 24 and not turned into 0.
  MustRun({"station", "add", "name=Склад №1", "inboxDir=/srv/in box", "outboxDir=/srv/out",
           "phone=8-800 555", "login=branch", "password=пароль=1", "window=08:05-24:00"});
  MustRun({"station", "add", "name=Офис на Ленина", "phone=2"});
  MustRun({"station", "edit", "2", "name=Офис", "window=00:00-23:59"});  // a shorter text leaves no remains
  MustRun({"key"}, "второй\n");  // everything rescrambled under the new key

  SettingsBlock settings{};
  settings.toneDial = settings.autoStart = settings.keepLog = settings.hideToTray =
      settings.alwaysOnTop = 1;
  std::strcpy(settings.portName, "COM7");
  settings.checkInterval = 45;
  settings.answerRings = 3;
  settings.dialAttempts = 5;
  settings.retryPause = 2147483647;
  // Never set by hand, it follows the station commands: two adds give 2, because the first one
  // fills the blank station instead of joining it.
  settings.stationCount = 2;
  // Both start blank because the bytes behind each text are compared too. Had the edit only
  // written "Офис" and its NUL over "Офис на Ленина", nine old letters would remain in the record
  // and the file would differ.
  StationRecord first{}, second{};
  std::strcpy(first.name, "Склад №1");
  std::strcpy(first.inboxDir, "/srv/in box");
  std::strcpy(first.outboxDir, "/srv/out");
  std::strcpy(first.phone, "8-800 555");
  std::strcpy(first.login, "branch");
  std::strcpy(first.password, "пароль=1");
  first.windowStartHour = 8;
  first.windowStartMinute = 5;
  first.windowEndHour = 24;
  std::strcpy(second.name, "Офис");
  std::strcpy(second.phone, "2");
  second.windowEndHour = 23;
  second.windowEndMinute = 59;

  const std::string key = StoredKey("второй");
  EXPECT_EQ(ReadWholeFile(configHome / "brenko-terminal/key"), key);
  EXPECT_EQ(ReadWholeFile(ConfigPath()), FileOf(settings, {first, second}, key));

  // The program's own reader agrees.
  EXPECT_EQ(LoadConfiguration(config, {}), LoadResult::Loaded);
  EXPECT_EQ(Bytes(&config.settings, 100), Bytes(&settings, 100));
  StationSnapshot table = config.stations.Snapshot();
  // Has to stop the test on a mismatch: the next line reads two records' worth of bytes straight
  // from the table.
  ASSERT_EQ(table->size(), 2u);
  EXPECT_EQ(Bytes(table->data(), 2 * 928), Bytes(&first, 928) + Bytes(&second, 928));

  // autoStart, set to 1 above, shows outside config.bin as well, as a desktop entry.
  std::string entry = ReadWholeFile(configHome / "autostart/brenko-terminal.desktop");
  // The program installed beside the tool, started on this directory.
  EXPECT_NE(entry.find(std::string("Exec=\"") + BRENKO_TERMINAL_PATH + "\" --dir \"" + programDir.path + "\"\n"),
            std::string::npos)
      << entry;
}

TEST_F(BrenkoConfigTest, BadInputIsRefusedAndWritesNothing) {
  MustRun({"key"}, "ключ\n");
  // With exactly one station, index 1 reaches the checks of the window text, while 0 and 2 fail as
  // indexes, which count from 1.
  MustRun({"station", "add", "name=A", "phone=1"});
  const std::string configBefore = ReadWholeFile(ConfigPath());
  const std::string keyBefore = ReadWholeFile(configHome / "brenko-terminal/key");

  // Several inputs lie just past a limit: 2147483648 is one above the signed 32-bit maximum, and
  // 18:60 one minute above the last valid one. Exit status 2 stands for a refused command; trouble
  // with the files gives 1, as the next test shows.
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
  } cases[] = {
      {{"set", "colour", "1"}, "", 2},
      {{"set", "stationCount", "5"}, "", 2},
      {{"set", "toneDial", "2"}, "", 2},
      {{"set", "checkInterval", "12a"}, "", 2},
      {{"set", "checkInterval", "-1"}, "", 2},
      {{"set", "checkInterval", ""}, "", 2},
      {{"set", "retryPause", "2147483648"}, "", 2},
      {{"set", "portName", "COM12345"}, "", 2},
      {{"set", "portName"}, "", 2},
      {{"station", "add", "name=\x98"}, "", 2},  // a byte with no character: U+FFFD
      {{"station", "add", "name=" + std::string(100, 'n')}, "", 2},
      {{"station", "add", "inboxDir=" + std::string(255, 'd')}, "", 2},
      {{"station", "add", "colour=red"}, "", 2},
      {{"station", "add", "phone"}, "", 2},
      {{"station", "edit", "2", "name=B"}, "", 2},
      {{"station", "edit", "0", "name=B"}, "", 2},
      {{"station", "edit", "x", "name=B"}, "", 2},
      {{"station", "edit", "1", "window=8:00-18:00"}, "", 2},
      {{"station", "edit", "1", "window=08:00-18:60"}, "", 2},
      {{"station", "edit", "1", "window=25:00-18:00"}, "", 2},
      {{"station", "edit", "1", "window=08:00 18:00"}, "", 2},
      {{"station", "delete", "2"}, "", 2},
      {{"station", "rename", "1"}, "", 2},
      {{"key"}, "", 2},                               // no line at all
      {{"key"}, "a\x01z\n", 2},                       // a control character
      {{"key"}, std::string(255, 'k') + "\n", 2},     // longer than the store keeps
      {{"key", "secret"}, "", 2},                     // never on the command line
      {{"frob"}, "", 2},
      {{"--colour", "show"}, "", 2},
  };
  // Nothing is restored between the cases. All are held against the same two snapshots, so a
  // single stray write would show at once.
  for (const Case& c : cases) {
    std::string shown;
    // Cuts the arguments of 100 and more characters down, to keep the trace readable.
    for (const std::string& a : c.args) shown += a.substr(0, 20) + " ";
    SCOPED_TRACE(shown);
    ToolRun run = Tool(c.args, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find("brenko-config: "), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(ConfigPath()), configBefore);
    EXPECT_EQ(ReadWholeFile(configHome / "brenko-terminal/key"), keyBefore);
  }
}

TEST_F(BrenkoConfigTest, UnusableConfigFileIsReportedAndNeverWrittenOver) {
  MustRun({"key"}, "ключ\n");
  MustRun({"station", "add", "name=A"});
  // A sound file of 1028 bytes: 100 of settings and one station of 928. Cut to 600 it keeps the
  // settings but only part of the station; cut to 60 not even the settings are whole. The third
  // case has the right length and only the wrong key.
  std::string sound = ReadWholeFile(ConfigPath());
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"cut short", sound.substr(0, 100 + 500)},
      {"settings block cut", sound.substr(0, 60)},
      {"another key", FileOf(SettingsBlock{}, {StationRecord{}}, StoredKey("чужой"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(ConfigPath(), c.file);
    // One command that only reads and one that would write: the second must fail on reading,
    // before it can replace a file whose content it does not understand.
    for (std::vector<std::string> args : {std::vector<std::string>{"show"}, {"set", "keepLog", "1"}}) {
      ToolRun run = Tool(args);
      EXPECT_EQ(run.exitCode, 1) << run.out;
      EXPECT_NE(run.err.find("config.bin"), std::string::npos) << run.err;
      // The key it tried, so the user knows which one is not this file's.
      EXPECT_NE(run.err.find(configHome / "brenko-terminal/key"), std::string::npos) << run.err;
      EXPECT_EQ(ReadWholeFile(ConfigPath()), c.file);
    }
  }
  std::filesystem::remove(ConfigPath());
  // A directory in the file's place fails for root too, whereas a file without permissions would
  // still open for it.
  std::filesystem::create_directory(ConfigPath());  // cannot be opened as a file
  ToolRun run = Tool({"set", "keepLog", "1"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(U("Ошибка работы с файлом настроек")), std::string::npos) << run.err;

  // Run directly, since Tool would put the existing programDir in front.
  run = RunProgram(BRENKO_CONFIG_PATH, {"--dir", programDir / "missing", "show"}, configHome.path);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("no such directory"), std::string::npos) << run.err;
}

TEST_F(BrenkoConfigTest, ShowPrintsTextsReadablyButNeverAPasswordOrTheKey) {
  MustRun({"key"}, "тайный ключ\n");
  MustRun({"station", "add", "name=Склад", "password=секрет", "window=09:00-18:00"});
  MustRun({"station", "add", "name=Пустой"});
  ToolRun run = Tool({"show"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The search text has to be UTF-8 like the output. The bare CP1251 literal would not be found
  // even if the password were printed, and the check would prove nothing.
  EXPECT_EQ(run.out.find(U("секрет")), std::string::npos);
  EXPECT_EQ(run.out.find(U("тайный")), std::string::npos);
  // Six stars for a key of eleven characters, so the mask does not give its length away.
  EXPECT_NE(run.out.find("key=******\n"), std::string::npos);
  EXPECT_NE(run.out.find(U("station 1:\n  name=Склад\n")), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  password=******\n  window=09:00-18:00\n"), std::string::npos);
  EXPECT_NE(run.out.find(U("station 2:\n  name=Пустой\n")), std::string::npos);
  // An empty password is shown as empty, without stars, so the user can tell which stations have
  // none.
  EXPECT_NE(run.out.find("  password=\n"), std::string::npos);  // none set
}

TEST_F(BrenkoConfigTest, FirstAddReplacesTheBlankStationAndDeleteRemoves) {
  MustRun({"station", "add", "name=A"});
  MustRun({"station", "add", "name=B"});
  MustRun({"station", "add", "name=C"});
  // A has taken the blank station's place, so the list is A, B, C and index 2 is B. Had the blank
  // one stayed in front, the delete would hit A and leave three stations.
  MustRun({"station", "delete", "2"});
  EXPECT_EQ(LoadConfiguration(config, {}), LoadResult::Loaded);
  StationSnapshot table = config.stations.Snapshot();
  ASSERT_EQ(table->size(), 2u);
  EXPECT_STREQ((*table)[0].name, "A");
  EXPECT_STREQ((*table)[1].name, "C");
}

TEST_F(BrenkoConfigTest, WindowsThatOpenAreTakenThoseThatNeverOpenAreRefused) {
  MustRun({"station", "add", "name=A", "window=09:00-18:00"});
  const std::string before = ReadWholeFile(ConfigPath());
  struct Case {
    const char* window;
    bool taken;
    const char* why;  // for a refused one
  } cases[] = {
      {"00:00-24:00", true, ""},
      {"12:10-12:12", true, ""},  // 12:11 alone
      {"23:00-24:30", true, ""},  // open until midnight, as 24:00
      {"09:00-08:00", false, "it goes across midnight"},
      {"22:00-06:00", false, "it goes across midnight"},
      {"12:20-12:10", false, "its end is not after its start"},
      {"12:10-12:10", false, "its end is not after its start"},
      {"12:10-12:11", false, "no minute lies strictly between its ends"},
      {"00:00-00:00", true, ""},  // the blank record's own: answer only
      {"24:00-24:30", false, "it starts when the day is over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    // Each window goes through both commands that accept one, so neither can skip the check.
    for (std::vector<std::string> args : {std::vector<std::string>{"station", "edit", "1"},
                                          std::vector<std::string>{"station", "add", "name=B"}}) {
      args.push_back(std::string("window=") + c.window);
      ToolRun run = Tool(args);
      if (c.taken) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Read back as typed: 24:30 is shown as 24:30, although the window closes at midnight.
        EXPECT_NE(Tool({"show"}).out.find(std::string("window=") + c.window), std::string::npos);
      } else {
        EXPECT_EQ(run.exitCode, 2);
        // The reason in brackets is the wording of WhyNeverOpen; changing it there breaks this
        // line.
        EXPECT_NE(run.err.find(std::string("window ") + c.window + " never opens (" + c.why + ")"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(ReadWholeFile(ConfigPath()), before) << "nothing written";
      }
      // Back to station A alone after each run. Otherwise the added B stations would pile up, and
      // a window left by an earlier run could satisfy the search in the output of show.
      WriteWholeFile(ConfigPath(), before);
    }
  }
}

// The headless program holds its directory's lock file locked while it
// runs; here the test itself holds it, as that other process would.
TEST_F(BrenkoConfigTest, AChangeWhileTheProgramRunsEndsWithANoteOnItsReload) {
  const std::string lock = programDir / ".brenko-terminal.lock";
  const std::string note = "note: a running brenko-terminal holds this directory";
  MustRun({"station", "add", "name=A"});
  ToolRun run = Tool({"set", "keepLog", "1"});
  EXPECT_EQ(run.err, "") << "no program has run here";
  EXPECT_FALSE(std::filesystem::exists(lock)) << "the lock file is never made by the tool";

  // Opened but not locked yet: the file's mere existence must not count as a running program.
  // O_CLOEXEC keeps the descriptor out of the tools started below, which would otherwise share the
  // lock.
  int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Tool({"set", "keepLog", "0"}).err, "") << "a lock file left behind by a program that ended";

  // LOCK_NB makes a lock held elsewhere fail the test at once instead of blocking it.
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  struct Case {
    std::vector<std::string> args;
    std::string input;
    bool noted;
  } cases[] = {
      {{"set", "keepLog", "1"}, "", true},
      {{"station", "add", "name=B"}, "", true},
      {{"station", "edit", "2", "name=C"}, "", true},
      {{"station", "delete", "2"}, "", true},
      {{"key"}, "ключ\n", true},
      {{"show"}, "", false},
      {{"check"}, "", false},
      {{"set", "toneDial", "2"}, "", false},  // refused: nothing changed
  };
  // The order matters, as the cases build on each other: station 2 is added, renamed, then
  // deleted. The note is due only after a command that wrote something, so show, check and the
  // refused set stay without it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    run = Tool(c.args, c.input);
    EXPECT_EQ(run.err.find(note) != std::string::npos, c.noted) << run.err;
    if (c.noted) {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_NE(run.err.find("kill -HUP"), std::string::npos);
      EXPECT_NE(run.err.find("systemctl reload brenko-terminal"), std::string::npos);
      // Nine characters: the space, "restart" and the line end.
      EXPECT_EQ(run.err.substr(run.err.size() - 9), " restart\n") << "the last line";
    }
  }
  // Closing the descriptor releases the lock but leaves the file, so the next run again meets a
  // lock file that nobody holds.
  close(fd);
  EXPECT_EQ(Tool({"set", "keepLog", "1"}).err, "") << "the program ended";
}

TEST(BrenkoConfigHelp, ExplainsEveryCommandAndField) {
  TempDir home;
  ToolRun run = RunProgram(BRENKO_CONFIG_PATH, {"--help"}, home.path);
  EXPECT_EQ(run.exitCode, 0);
  for (const char* word : {"--dir", "show", "set FIELD VALUE", "key", "station add", "station edit INDEX",
                           "station delete INDEX", "toneDial", "retryPause", "outboxDir",
                           "window=HH:MM-HH:MM", "******", "Exit status"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
  // Help that was asked for goes to standard output with status 0; a call without a command is an
  // error, so the usage goes to standard error with status 2.
  run = RunProgram(BRENKO_CONFIG_PATH, {}, home.path);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("Usage"), std::string::npos);
}

// With no --dir both programs use the user's data directory, made when
// missing, and never write beside themselves: installed, that is /usr/bin.
TEST(DefaultDirectory, IsTheUsersDataDirectoryNeverTheProgramsOwn) {
  TempDir bin, home, data;
  for (const char* program : {"brenko-config", "brenko-terminal"}) {
    // Copies in a directory of their own, so that anything written beside the programs can be seen
    // at the end.
    std::filesystem::copy_file(std::string(program) == "brenko-config" ? BRENKO_CONFIG_PATH : BRENKO_TERMINAL_PATH,
                               bin / program);
    std::filesystem::permissions(bin / program, std::filesystem::perms::owner_all);
  }
  const char* savedHome = getenv("HOME");
  // Copied into a string, because the pointer from getenv may no longer hold after the setenv
  // below.
  const std::string oldHome = savedHome ? savedHome : "";
  struct Case {
    const char* xdgDataHome;  // nullptr: unset
    std::string expected;
  } cases[] = {
      {nullptr, home / ".local/share/brenko-terminal"},
      {data.path.c_str(), data / "brenko-terminal"},
      {"relative/dir", home / ".local/share/brenko-terminal"},  // not absolute: passed over, as XDG says
  };
  setenv("HOME", home.path.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    if (c.xdgDataHome) setenv("XDG_DATA_HOME", c.xdgDataHome, 1); else unsetenv("XDG_DATA_HOME");
    ToolRun run = RunProgram(bin / "brenko-config", {"set", "portName", "COM2"}, home / "config");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string file = ReadWholeFile(c.expected + "/config.bin");
    // The directory did not exist before this run, so the tool has made both it and a complete
    // file.
    ASSERT_EQ(file.size(), 100u + 928);  // with the one blank station
    // The length of 5 keeps the NUL in the expected text; without it the string would end after
    // "COM2".
    EXPECT_EQ(file.substr(20, 5), std::string("COM2\0", 5));  // no key yet: stored as it is
    EXPECT_EQ(ModeOf(c.expected), 0700u);

    // The program goes to the same directory: its config.bin there, made a
    // directory, stops it with the path in its message.
    std::filesystem::remove(c.expected + "/config.bin");
    std::filesystem::create_directory(c.expected + "/config.bin");
    run = RunProgram(bin / "brenko-terminal", {}, home / "config");
    EXPECT_EQ(run.exitCode, 66);
    EXPECT_NE(run.err.find(c.expected + "/config.bin cannot be opened"), std::string::npos) << run.err;
    // The next case has to find no directory again. The relative path expects the same place as
    // the first case, and could otherwise pass on what that one left behind.
    std::filesystem::remove_all(c.expected);
  }
  // XDG_DATA_HOME still holds the relative path of the last case, which is passed over, so without
  // HOME neither program has a directory to fall back on and both ask for --dir.
  unsetenv("HOME");
  ToolRun run = RunProgram(bin / "brenko-config", {"show"}, home / "config");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("name the program directory with --dir"), std::string::npos) << run.err;
  run = RunProgram(bin / "brenko-terminal", {}, home / "config");
  EXPECT_EQ(run.exitCode, 66);
  EXPECT_NE(run.err.find("name the program directory with --dir"), std::string::npos) << run.err;

  std::vector<std::string> besideThePrograms;
  for (const auto& e : std::filesystem::directory_iterator(bin.path)) besideThePrograms.push_back(e.path().filename());
  // A directory is listed in no particular order, so the names are sorted before the exact
  // comparison.
  std::sort(besideThePrograms.begin(), besideThePrograms.end());
  EXPECT_EQ(besideThePrograms, (std::vector<std::string>{"brenko-config", "brenko-terminal"}));
  if (!oldHome.empty()) setenv("HOME", oldHome.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
