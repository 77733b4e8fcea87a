// lines.opt: read tolerantly, written back with what a newer program put
// there (brenko-config's line commands are e2e_line_command_test).
#include <gtest/gtest.h>

#include <filesystem>

#include "config/line_options.h"
#include "tests/support/config_dirs.h"

using namespace brenko;

namespace {

// Comments and blank lines are dropped, either line ending is read, and the last line needs none.
// A key without a value comes back with an equals sign, so "flag" is written as "flag=".
TEST(LineOptions, ParseKeepsUnknownKeysAndFormatsBackInCrLf) {
  const LineTable table = LineTable::Parse(
      "# the hub's modems\n"
      "COM2\tuse=dial\n"
      "\r\n"
      "rfc2217://10.0.0.5:7001\tcolour=blue\tuse=answer\tflag\r\n"
      "COM2\tuse=answer\n"  // a port named twice: the first line stands
      "COM3");
  ASSERT_EQ(table.lines().size(), 3u);
  EXPECT_EQ(table.Format(),
            "COM2\tuse=dial\r\n"
            "rfc2217://10.0.0.5:7001\tcolour=blue\tuse=answer\tflag=\r\n"
            "COM3\r\n");
  EXPECT_EQ(LineTable::Parse(table.Format()).Format(), table.Format()) << "a round trip changes nothing";
}

// A missing use means both, but one that is there and not understood means none, so a misspelt
// restriction does not open the line fully. Values are case-sensitive: "Dial" is not "dial".
TEST(LineOptions, UseIsBothUnlessSaidAndNeitherWhenUnreadable) {
  struct Case {
    const char* line;
    const char* use;
  } cases[] = {
      {"COM2", "both"},          {"COM2\tuse=both", "both"}, {"COM2\tuse=dial", "dial"},
      {"COM2\tuse=answer", "answer"}, {"COM2\tuse=Dial", "none"}, {"COM2\tuse=", "none"},
  };
  for (const Case& c : cases) {
    const LineTable table = LineTable::Parse(c.line);
    ASSERT_EQ(table.lines().size(), 1u) << c.line;
    EXPECT_STREQ(LineUseName(table.lines()[0].Use()), c.use) << c.line;
  }
}

// Three refusals in turn: a value that is not known, a key that is not known even though the line
// has it, and a port not in the table. The text is compared after all three, so a partial change
// by any of them would show.
TEST(LineOptions, SetTakesOnlyKnownKeysAndValuesAndKeepsTheOthers) {
  LineTable table = LineTable::Parse("COM2\tcolour=blue\tuse=dial\r\n");
  std::string error;
  EXPECT_FALSE(table.Set("COM2", "use", "sometimes", error));
  EXPECT_NE(error.find("dial, answer or both"), std::string::npos) << error;
  EXPECT_FALSE(table.Set("COM2", "colour", "red", error));
  EXPECT_FALSE(table.Set("COM9", "use", "dial", error));
  EXPECT_EQ(table.Format(), "COM2\tcolour=blue\tuse=dial\r\n") << "a refused value changes nothing";
  ASSERT_TRUE(table.Set("COM2", "use", "answer", error)) << error;
  EXPECT_EQ(table.Format(), "COM2\tcolour=blue\tuse=answer\r\n");

  // Add refuses a port already listed, and Remove tells whether there was one to remove.
  EXPECT_FALSE(table.Add("COM2"));
  EXPECT_TRUE(table.Add("COM3"));
  EXPECT_TRUE(table.Remove("COM2"));
  EXPECT_FALSE(table.Remove("COM2"));
  EXPECT_EQ(table.Format(), "COM3\r\n");
}

// The refused names are empty or hold what the format itself uses: a leading # marks a comment, a
// tab parts the fields, and CR and LF end the line. Written out, they would not read back as the
// same port.
TEST(LineOptions, PortNamesThatCannotStandAsALine) {
  for (const char* bad : {"", "#COM2", "COM\t2", "COM2\r", "COM\n2"}) EXPECT_FALSE(IsLinePortName(bad)) << bad;
  for (const char* good : {"COM2", "rfc2217://10.0.0.5:7001", "/dev/ttyUSB0"}) EXPECT_TRUE(IsLinePortName(good));
}

// Adds nothing to ConfigDirs; it gives these tests a suite name of their own.
class LineOptionsFile : public ConfigDirs {};

TEST_F(LineOptionsFile, LivesBesideConfigBinAndIsReplacedWhole) {
  LineTable table;
  ASSERT_TRUE(LoadLineOptions(config.programDir, table)) << "no file yet: no lines";
  EXPECT_TRUE(table.lines().empty());
  table.Add("COM2");
  std::string error;
  ASSERT_TRUE(table.Set("COM2", "use", "dial", error));
  ASSERT_TRUE(SaveLineOptions(config.programDir, table));
  EXPECT_EQ(ReadWholeFile(programDir / "lines.opt"), "COM2\tuse=dial\r\n");
  size_t files = 0;
  // Adds 1 for each regular file in the directory, whatever its name, so a leftover under any
  // temporary name would raise the count.
  for (const auto& e : std::filesystem::directory_iterator(programDir.path)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u) << "no temporary file left beside it";

  LineTable again;
  ASSERT_TRUE(LoadLineOptions(config.programDir, again));
  ASSERT_NE(again.Find("COM2"), nullptr);
  EXPECT_FALSE(again.Find("COM2")->Use().answer);

  // A missing file loads as an empty table, but one that cannot be read must fail. A directory of
  // that name gives the second case; the file has to go first, as its name is still taken.
  std::filesystem::remove(programDir / "lines.opt");
  std::filesystem::create_directory(programDir / "lines.opt");
  EXPECT_FALSE(LoadLineOptions(config.programDir, again)) << "there, but not readable as a file";
}

}  // namespace
