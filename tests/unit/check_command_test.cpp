// brenko-config check: the window forecast and the warnings, exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brenko_config_run.h"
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
}

class CheckCommand : public ::testing::Test {
 protected:
  TempDir programDir, configHome, inbox, outbox;
  ToolRun Config(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--dir", programDir.path};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(BRENKO_CONFIG_PATH, all, configHome.path);
  }
  void SetUp() override {
    std::filesystem::create_directories(configHome / "brenko-terminal");
    WriteWholeFile(configHome / "brenko-terminal/ports", "COM1=/dev/null\n");
    ASSERT_EQ(Config({"set", "portName", "COM1"}).exitCode, 0);
    ASSERT_EQ(Config({"station", "add", "name=A", "login=a", "password=p", "window=00:00-23:59",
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
  ASSERT_EQ(Config({"station", "add", "name=B", "login=a", "window=22:00-06:00",
                    "inboxDir=" + programDir / "gone"})
                .exitCode,
            0);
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
