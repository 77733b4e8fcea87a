// brenko-config check: the window forecast and the warnings, exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "brenko_config_run.h"
#include "config/configuration.h"
#include "platform/text.h"
#include "tools/brenko-config/window_forecast.h"

using namespace brenko;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

StationRecord Window(int sh, int sm, int eh, int em) {
  StationRecord s{};
  s.windowStartHour = sh;
  s.windowStartMinute = sm;
  s.windowEndHour = eh;
  s.windowEndMinute = em;
  return s;
}

TEST(WindowForecast, NextOpeningAndClosingFollowTheTimersOwnTest) {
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

TEST(WindowForecast, SaysWhyAWindowNeverOpens) {
  EXPECT_EQ(WhyNeverOpen(Window(0, 0, 0, 0)), "all zero");
  EXPECT_EQ(WhyNeverOpen(Window(22, 0, 6, 0)), "it goes across midnight");
  EXPECT_EQ(WhyNeverOpen(Window(12, 20, 12, 10)), "its end is not after its start");
  EXPECT_EQ(WhyNeverOpen(Window(12, 10, 12, 10)), "its end is not after its start");
  EXPECT_EQ(WhyNeverOpen(Window(12, 10, 12, 11)), "no minute lies strictly between its ends");
  EXPECT_EQ(WhyNeverOpen(Window(24, 0, 24, 30)), "it starts when the day is over");
}

class CheckCommand : public ::testing::Test {
 protected:
  TempDir programDir, configHome, inbox, outbox;
  ToolRun Config(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--dir", programDir.path};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(BRENKO_CONFIG_PATH, all, configHome.path);
  }
  void MustConfig(const std::vector<std::string>& args) {
    ToolRun run = Config(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  // A window the tool refuses, as config.bin written by other means (the
  // settings dialog of an older program, a copied file) may hold it.
  void StoreWindow(size_t station, int sh, int sm, int eh, int em) {
    setenv("XDG_CONFIG_HOME", configHome.path.c_str(), 1);
    Configuration config;
    std::strcpy(config.programDir, programDir.path.c_str());
    ASSERT_EQ(LoadConfiguration(config, {}), LoadResult::Loaded);
    StationList table = *config.stations.Snapshot();
    table.at(station).windowStartHour = sh;
    table.at(station).windowStartMinute = sm;
    table.at(station).windowEndHour = eh;
    table.at(station).windowEndMinute = em;
    config.stations.Replace(std::move(table));
    ASSERT_TRUE(SaveConfiguration(config, "", {}));
  }
  void SetUp() override {
    std::filesystem::create_directories(configHome / "brenko-terminal");
    WriteWholeFile(configHome / "brenko-terminal/ports", "COM1=/dev/null\n");
    for (std::vector<std::string> set : {std::vector<std::string>{"portName", "COM1"},
                                         {"answerRings", "2"}, {"keepLog", "1"}, {"toneDial", "1"}}) {
      set.insert(set.begin(), "set");
      MustConfig(set);
    }
    // Ten characters: just long enough to draw no warning.
    ASSERT_EQ(Config({"station", "add", "name=A", "login=a", "password=0123456789", "window=00:00-23:59",
                      "inboxDir=" + inbox.path, "outboxDir=" + outbox.path})
                  .exitCode,
              0);
  }
};

TEST_F(CheckCommand, SoundConfigurationNeedsNoAttention) {
  ToolRun run = Config({"check"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("port COM1: /dev/null"));
  EXPECT_THAT(run.out, HasSubstr("dialing window 00:00-23:59: "));
  EXPECT_THAT(run.out, HasSubstr("nothing needs attention"));
  EXPECT_THAT(run.out, Not(HasSubstr("warning")));
}

TEST_F(CheckCommand, WarnsOfWhatWouldSilentlyNeverWork) {
  ASSERT_EQ(Config({"set", "portName", "COM7"}).exitCode, 0);
  MustConfig({"station", "add", "name=B", "login=a", "inboxDir=" + programDir / "gone"});
  StoreWindow(1, 22, 0, 6, 0);
  ToolRun run = Config({"check"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  for (const std::string& warning : {
           std::string("port COM7: no device /dev/ttyS6"),
           std::string("never open"),
           std::string("its window never opens (it goes across midnight)"),
           std::string("no outbox directory"),
           "inbox directory " + programDir / "gone" + " does not exist",
           std::string("same login as station 1"),
           std::string("no password: its calls are refused"),
           std::string("6 warnings"),
       })
    EXPECT_THAT(run.out, HasSubstr(warning));
}

TEST_F(CheckCommand, WarnsOfSettingsAndLoginsThatQuietlyStopAPartOfTheWork) {
  struct Case {
    std::vector<std::string> change, undo;
    std::string warning;
  } cases[] = {
      {{"set", "answerRings", "0"}, {"set", "answerRings", "2"},
       "warning: answerRings is 0: the modem never answers, so no station can call in and nothing is"
       " ever received (set answerRings 2)"},
      {{"set", "keepLog", "0"}, {"set", "keepLog", "1"},
       "warning: keepLog is 0: no term.log is kept, so nothing tells afterwards what the calls did"
       " (set keepLog 1)"},
      {{"set", "toneDial", "0"}, {"set", "toneDial", "1"},
       "warning: toneDial is 0: numbers are dialled by pulse (ATDP), which most exchanges no longer take,"
       " and slowly (set toneDial 1)"},
      {{"station", "edit", "1", "login="}, {"station", "edit", "1", "login=a"},
       "  warning: no login: it can never be identified when it calls, and cannot log in when we call it"
       " (station edit 1 login=NAME)"},
      // Nine characters, though more bytes as the terminal types them.
      {{"station", "edit", "1", "password=" + Cp1251ToUtf8("Пароль123")}, {"station", "edit", "1", "password=0123456789"},
       "  warning: password shorter than 10 characters: whoever takes part in a secure call with this"
       " station can test guesses of it offline (station edit 1 password=...)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change[1] + " " + c.change.back());
    MustConfig(c.change);
    ToolRun run = Config({"check"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out, HasSubstr(c.warning + "\n"));
    EXPECT_THAT(run.out, HasSubstr("\n1 warning\n")) << run.out;
    MustConfig(c.undo);
  }
  EXPECT_EQ(Config({"check"}).exitCode, 0) << "every change undone";
}

TEST_F(CheckCommand, StationsWithoutALoginAreNotTakenForOneLoginUsedTwice) {
  MustConfig({"station", "edit", "1", "login="});
  MustConfig({"station", "add", "name=B", "password=0123456789", "window=00:00-23:59", "inboxDir=" + inbox.path,
              "outboxDir=" + outbox.path});
  ToolRun run = Config({"check"});
  EXPECT_THAT(run.out, HasSubstr("edit 1 login=NAME"));
  EXPECT_THAT(run.out, HasSubstr("edit 2 login=NAME"));
  EXPECT_THAT(run.out, Not(HasSubstr("same login")));
  EXPECT_THAT(run.out, HasSubstr("\n2 warnings\n"));
}

TEST_F(CheckCommand, ListsOutboxFilesThatCanNeverBeSent) {
  WriteWholeFile(outbox / "CON", "x");
  WriteWholeFile(outbox / "ok.txt", "x");
  ToolRun run = Config({"check"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("warning: outbox file CON can never be sent: no station accepts its name"));
  EXPECT_THAT(run.out, Not(HasSubstr("ok.txt")));
}

TEST_F(CheckCommand, ArgumentsAreRefused) {
  EXPECT_EQ(Config({"check", "extra"}).exitCode, 2);
}

}  // namespace
