// brenko-config's lines: `line add|edit|delete` write lines.opt beside
// config.bin (which stays as it was), `line show` lists them after the
// settings' port, and bad input changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "config_tool_fixture.h"
#include "platform/files.h"

using namespace brenko;

namespace {

using ::testing::HasSubstr;

class LineCommand : public ConfigToolTest {
 protected:
  std::string Lines() const { return ReadWholeFile(programDir / "lines.opt"); }
  void SetUp() override {
    ConfigToolTest::SetUp();
    MustRun({"set", "portName", "COM1"});
  }
};

TEST_F(LineCommand, AddEditDeleteWriteLinesOptAndShowListsThem) {
  // Taken after SetUp has stored COM1, so the later comparison covers the line commands alone.
  const std::string configBefore = ReadWholeFile(ConfigPath());
  MustRun({"line", "add", "COM2"});
  MustRun({"line", "add", "rfc2217://10.0.0.5:7001", "use=dial"});
  EXPECT_EQ(Lines(), "COM2\r\nrfc2217://10.0.0.5:7001\tuse=dial\r\n");
  MustRun({"line", "edit", "COM2", "use=answer"});
  // The edit keeps COM2 in first place and leaves the other record untouched.
  EXPECT_EQ(Lines(), "COM2\tuse=answer\r\nrfc2217://10.0.0.5:7001\tuse=dial\r\n");
  EXPECT_EQ(ReadWholeFile(ConfigPath()), configBefore) << "lines never go into config.bin";

  ToolRun show = Tool({"line", "show"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out,
            "line 1: COM1\tuse=both\t(the settings' port)\n"
            "line 2: COM2\tuse=answer\n"
            "line 3: rfc2217://10.0.0.5:7001\tuse=dial\n");

  MustRun({"line", "delete", "COM2"});
  EXPECT_EQ(Lines(), "rfc2217://10.0.0.5:7001\tuse=dial\r\n");
}

TEST_F(LineCommand, BadInputIsRefusedAndChangesNothing) {
  // Written directly to plant an option key the tool rejects on its own command line; the COM2
  // record also serves the duplicate add and the edit without options.
  WriteWholeFile(programDir / "lines.opt", "COM2\tfuture=x\r\n");
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"line", "add", "COM2"}, "there is a line on COM2 already"},
      {{"line", "add", "COM1"}, "COM1 is the settings' port, line 1"},
      {{"line", "add", "COM3", "use=sometimes"}, "use takes dial, answer or both"},
      {{"line", "add", "COM3", "speed=9600"}, "unknown line option speed"},
      {{"line", "add", "#COM3"}, "not a port name"},
      {{"line", "edit", "COM3", "use=dial"}, "no line on COM3"},
      {{"line", "edit", "COM1", "use=dial"}, "COM1 is the settings' port, line 1"},
      {{"line", "edit", "COM2"}, "line edit takes PORT use=..."},
      {{"line", "delete", "COM3"}, "no line on COM3"},
      {{"line", "rename"}, "line takes add, edit, delete or show"},
  };
  // The cases share one file with no reset between them, so the single check after the loop covers
  // them all.
  for (const Case& c : cases) {
    ToolRun run = Tool(c.args);
    // args[1] labels a failure, so every case needs at least two arguments.
    EXPECT_EQ(run.exitCode, 2) << c.args[1] << " " << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.error)) << c.args[1];
  }
  EXPECT_EQ(Lines(), "COM2\tfuture=x\r\n") << "and a key this tool does not know is kept";
  MustRun({"line", "edit", "COM2", "use=dial"});
  // The new option goes after the unknown one, which survives a successful edit too.
  EXPECT_EQ(Lines(), "COM2\tfuture=x\tuse=dial\r\n");
}

}  // namespace
