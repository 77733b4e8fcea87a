// brenko-config's station options: `station add` and `station edit` write
// them to stations.opt under the station's login and `show` tells them;
// config.bin stays as it was, and a bad value changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_tool_fixture.h"
#include "platform/files.h"
#include "platform/text.h"

using namespace brenko;

namespace {

using ::testing::HasSubstr;

// The tests change stations through the tool's command line, then compare stations.opt byte for
// byte, because the order of its fields and the lines left untouched are part of what is checked.
class StationOptionsCommand : public ConfigToolTest {
 protected:
  // The file is read anew on each call, so a value kept from before a command can be compared with
  // the state after it.
  std::string Options() const { return ReadWholeFile(programDir / "stations.opt"); }
};

TEST_F(StationOptionsCommand, EditSetsOptionsUnderTheLoginAndShowTellsThem) {
  // Added without any option, this station gets no line in stations.opt; the first expectation
  // below holds the other login alone.
  MustRun({"station", "add", "name=A", "login=branch07", "password=0123456789"});
  // Naming one option is enough for a full line: sendOnAnswer=1 and secured=0 are filled in beside
  // secure=off.
  MustRun({"station", "add", "name=B", "login=склад", "secure=off"});
  EXPECT_EQ(Options(), "склад\tsecure=off\tsendOnAnswer=1\tsecured=0\r\n");
  std::string configBefore = ReadWholeFile(ConfigPath());
  // Both the stamp and the contents are compared later, since equal contents alone would not rule
  // out that config.bin was written again with the same bytes.
  FileStamp stampBefore;
  ASSERT_TRUE(ReadFileStamp(ConfigPath().c_str(), stampBefore));

  MustRun({"station", "edit", "1", "secure=required", "sendOnAnswer=0"});
  // The line for station 1 comes second: a login new to the file goes after the existing lines,
  // whatever its station number.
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
  // Running the match on into `station 2:` ties these values to station 1 and shows that secured
  // is the last line of its block.
  EXPECT_THAT(show.out, HasSubstr("  secure=required\n  sendOnAnswer=0\n  secured=0\nstation 2:"));
  EXPECT_THAT(show.out, HasSubstr("  secure=off\n  sendOnAnswer=1\n  secured=0\n"));
}

TEST_F(StationOptionsCommand, OptionsFollowAnEditedLoginAndSecuredCanOnlyBeForgotten) {
  MustRun({"station", "add", "name=A", "login=old"});
  // The line is written by hand because the command refuses secured=1. It also carries a field the
  // other tests never produce, future=x, which has to survive both edits below.
  WriteWholeFile(programDir / "stations.opt", "old\tsecure=required\tsecured=1\tfuture=x\r\n");
  MustRun({"station", "edit", "1", "login=new"});
  // Only the key at the start of the line changes; an edit of the login alone does not fill in the
  // absent sendOnAnswer.
  EXPECT_EQ(Options(), "new\tsecure=required\tsecured=1\tfuture=x\r\n");

  ToolRun refused = Tool({"station", "edit", "1", "secured=1"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_THAT(refused.err, HasSubstr("secured takes only 0"));
  MustRun({"station", "edit", "1", "secured=0"});
  // An edit of an option does complete the line: secured changes in place, and the default
  // sendOnAnswer=1 is added at the end, after the unknown field.
  EXPECT_EQ(Options(), "new\tsecure=required\tsecured=0\tfuture=x\tsendOnAnswer=1\r\n");
}

TEST_F(StationOptionsCommand, BadOptionValuesChangeNothing) {
  MustRun({"station", "add", "name=A", "login=branch07"});
  MustRun({"station", "edit", "1", "secure=off"});
  const std::string before = Options();
  // The third row joins a valid name=B to a bad option, and the last is an add, so the command
  // must be refused as a whole and not applied up to the bad value.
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
  // A new name or an extra station would not show in stations.opt, so `show` has to prove that the
  // name is still A and the count still 1.
  ToolRun show = Tool({"show"});
  EXPECT_THAT(show.out, HasSubstr("name=A\n"));
  EXPECT_THAT(show.out, HasSubstr("stations=1\n"));
}

}  // namespace
