// stations.opt: reading it tolerantly, writing it back without losing what a
// newer program put there, and brenko-config's station options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "brenko_config_run.h"
#include "config/station_options.h"
#include "config_test_dirs.h"
#include "platform/text.h"

using namespace brenko;

namespace {

using ::testing::HasSubstr;

struct Expected {
  SecureMode secure;
  bool sendOnAnswer, secured;
};

void ExpectOptions(const StationOptions& o, Expected e, const std::string& what) {
  EXPECT_EQ(o.secure, e.secure) << what;
  EXPECT_EQ(o.sendOnAnswer, e.sendOnAnswer) << what;
  EXPECT_EQ(o.secured, e.secured) << what;
}

}  // namespace

TEST(StationOptions, LinesAreReadTolerantly) {
  struct Case {
    const char* what;
    std::string text, login;
    Expected expected;
  } cases[] = {
      {"no line: the defaults", "other\tsecure=off\r\n", "branch07", {SecureMode::Auto, true, false}},
      {"every key", "branch07\tsecure=required\tsendOnAnswer=0\tsecured=1\r\n", "branch07",
       {SecureMode::Required, false, true}},
      {"LF endings, no final end", "a\tsecure=off\nbranch07\tsecure=off", "branch07", {SecureMode::Off, true, false}},
      {"unknown keys and pairs without a value", "branch07\tcolour=blue\tnonsense\t=x\tsecure=off\r\n", "branch07",
       {SecureMode::Off, true, false}},
      {"unreadable values keep the defaults", "branch07\tsecure=always\tsendOnAnswer=yes\tsecured=2\r\n",
       "branch07", {SecureMode::Auto, true, false}},
      {"comments and blank lines", "# secure=off\r\n\r\nbranch07\tsendOnAnswer=0\r\n", "branch07",
       {SecureMode::Auto, false, false}},
      {"a later pair wins", "branch07\tsecure=off\tsecure=required\r\n", "branch07",
       {SecureMode::Required, true, false}},
      {"two lines of one login join", "branch07\tsecure=off\r\nbranch07\tsecured=1\r\n", "branch07",
       {SecureMode::Off, true, true}},
      {"a login with spaces and Cyrillic", "Склад на Ленина\tsecure=off\r\n", "Склад на Ленина",
       {SecureMode::Off, true, false}},
      {"an escaped login", "a%09b%25c%0A\tsecure=off\r\n", "a\tb%c\n", {SecureMode::Off, true, false}},
      {"a stray percent stands for itself", "100%\tsecure=off\r\n", "100%", {SecureMode::Off, true, false}},
      {"keys are case-sensitive", "branch07\tSecure=off\r\n", "branch07", {SecureMode::Auto, true, false}},
  };
  for (const Case& c : cases) ExpectOptions(StationOptionsTable::Parse(c.text).For(c.login), c.expected, c.what);
}

TEST(StationOptions, WritingKeepsOtherLinesAndUnknownPairsInPlace) {
  StationOptionsTable table = StationOptionsTable::Parse(
      "# kept by hand\r\nbranch07\tcolour=blue\tsecure=off\tsecure=auto\r\nother\tfuture=1\r\n");
  StationOptions o = table.For("branch07");
  o.secure = SecureMode::Required;
  o.secured = true;
  table.Set("branch07", o);
  table.Set("a\tb", StationOptions{});
  EXPECT_EQ(table.Format(),
            "branch07\tcolour=blue\tsecure=required\tsecure=required\tsendOnAnswer=1\tsecured=1\r\n"
            "other\tfuture=1\r\n"
            "a%09b\tsecure=auto\tsendOnAnswer=1\tsecured=0\r\n");
  ExpectOptions(StationOptionsTable::Parse(table.Format()).For("a\tb"), {SecureMode::Auto, true, false}, "new");

  EXPECT_TRUE(table.Rename("branch07", "other"));
  EXPECT_FALSE(table.Rename("nobody", "x"));
  EXPECT_EQ(table.Format(),
            "other\tcolour=blue\tsecure=required\tsecure=required\tsendOnAnswer=1\tsecured=1\r\n"
            "a%09b\tsecure=auto\tsendOnAnswer=1\tsecured=0\r\n");
}

class StationOptionsFile : public ConfigDirs {};

TEST_F(StationOptionsFile, LivesBesideConfigBinAndIsReplacedWhole) {
  StationOptionsTable table;
  ASSERT_TRUE(LoadStationOptions(config.programDir, table)) << "no file yet: an empty table";
  EXPECT_EQ(table.Format(), "");

  StationOptions o;
  o.sendOnAnswer = false;
  table.Set("branch07", o);
  ASSERT_TRUE(SaveStationOptions(config.programDir, table));
  EXPECT_EQ(ReadWholeFile(programDir / "stations.opt"), "branch07\tsecure=auto\tsendOnAnswer=0\tsecured=0\r\n");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(programDir.path)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u) << "no temporary file left beside it";

  StationOptionsTable again;
  ASSERT_TRUE(LoadStationOptions(config.programDir, again));
  EXPECT_FALSE(again.For("branch07").sendOnAnswer);

  std::filesystem::remove(programDir / "stations.opt");
  std::filesystem::create_directory(programDir / "stations.opt");
  EXPECT_FALSE(LoadStationOptions(config.programDir, again)) << "there, but not readable as a file";
}

class StationOptionsCommand : public ConfigDirs {
 protected:
  ToolRun Tool(std::vector<std::string> args) {
    for (std::string& a : args) a = Cp1251ToUtf8(a);
    args.insert(args.begin(), {"--dir", programDir.path});
    return RunProgram(BRENKO_CONFIG_PATH, args, configHome.path);
  }
  void MustRun(const std::vector<std::string>& args) {
    ToolRun run = Tool(args);
    ASSERT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
  }
  std::string Options() const { return ReadWholeFile(programDir / "stations.opt"); }
};

TEST_F(StationOptionsCommand, EditSetsOptionsUnderTheLoginAndShowTellsThem) {
  MustRun({"station", "add", "name=A", "login=branch07", "password=0123456789"});
  MustRun({"station", "add", "name=B", "login=склад", "secure=off"});
  EXPECT_EQ(Options(), "склад\tsecure=off\tsendOnAnswer=1\tsecured=0\r\n");
  std::string configBefore = ReadWholeFile(ConfigPath());
  FileStamp stampBefore;
  ASSERT_TRUE(ReadFileStamp(ConfigPath().c_str(), stampBefore));

  MustRun({"station", "edit", "1", "secure=required", "sendOnAnswer=0"});
  EXPECT_EQ(Options(),
            "склад\tsecure=off\tsendOnAnswer=1\tsecured=0\r\n"
            "branch07\tsecure=required\tsendOnAnswer=0\tsecured=0\r\n");
  FileStamp stampAfter;
  ASSERT_TRUE(ReadFileStamp(ConfigPath().c_str(), stampAfter));
  EXPECT_EQ(stampAfter, stampBefore) << "options alone leave config.bin alone";
  EXPECT_EQ(ReadWholeFile(ConfigPath()), configBefore);

  ToolRun show = Tool({"show"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_THAT(show.out, HasSubstr("station 1:\n"));
  EXPECT_THAT(show.out, HasSubstr("  login=branch07\n"));
  EXPECT_THAT(show.out, HasSubstr("  secure=required\n  sendOnAnswer=0\n  secured=0\nstation 2:"));
  EXPECT_THAT(show.out, HasSubstr("  secure=off\n  sendOnAnswer=1\n  secured=0\n"));
}

TEST_F(StationOptionsCommand, OptionsFollowAnEditedLoginAndSecuredCanOnlyBeForgotten) {
  MustRun({"station", "add", "name=A", "login=old"});
  WriteWholeFile(programDir / "stations.opt", "old\tsecure=required\tsecured=1\tfuture=x\r\n");
  MustRun({"station", "edit", "1", "login=new"});
  EXPECT_EQ(Options(), "new\tsecure=required\tsecured=1\tfuture=x\r\n");

  ToolRun refused = Tool({"station", "edit", "1", "secured=1"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_THAT(refused.err, HasSubstr("secured takes only 0"));
  MustRun({"station", "edit", "1", "secured=0"});
  EXPECT_EQ(Options(), "new\tsecure=required\tsecured=0\tfuture=x\tsendOnAnswer=1\r\n");
}

TEST_F(StationOptionsCommand, BadOptionValuesChangeNothing) {
  MustRun({"station", "add", "name=A", "login=branch07"});
  MustRun({"station", "edit", "1", "secure=off"});
  const std::string before = Options();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"station", "edit", "1", "secure=always"}, "secure takes required, auto or off"},
      {{"station", "edit", "1", "sendOnAnswer=2"}, "sendOnAnswer takes 0 or 1"},
      {{"station", "edit", "1", "name=B", "sendOnAnswer="}, "sendOnAnswer takes 0 or 1"},
      {{"station", "add", "name=C", "login=c", "secure=yes"}, "secure takes required, auto or off"},
  };
  for (const Case& c : cases) {
    ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(Options(), before) << c.message;
  }
  ToolRun show = Tool({"show"});
  EXPECT_THAT(show.out, HasSubstr("name=A\n"));
  EXPECT_THAT(show.out, HasSubstr("stations=1\n"));
}
