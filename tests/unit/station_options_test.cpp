// stations.opt: reading it tolerantly and writing it back without losing
// what a newer program put there (brenko-config's station options are
// e2e_station_options_command_test).
#include <gtest/gtest.h>

#include <filesystem>

#include "config/station_options.h"
#include "tests/support/config_dirs.h"

using namespace brenko;

namespace {

// The three options that are written on each station's line whether or not they differ from the
// defaults. Phones and limits have their own tests.
struct Expected {
  SecureMode secure;
  bool sendOnAnswer, secured;
};

// Compares the three options one by one without stopping at the first mismatch; what names the
// case in the failure message.
void ExpectOptions(const StationOptions& o, Expected e, const std::string& what) {
  EXPECT_EQ(o.secure, e.secure) << what;
  EXPECT_EQ(o.sendOnAnswer, e.sendOnAnswer) << what;
  EXPECT_EQ(o.secured, e.secured) << what;
}

// The other numbers: one value, '|' between them (spaces and commas are
// a number's own), blanks dropped; written only while there are some.
TEST(StationOptions, OtherPhonesAreOneValueWrittenOnlyWhileSet) {
  // Splitting happens only at '|', then each piece is trimmed and empty ones are dropped: " 202 |
  // | 303 |" gives " 202 ", " ", " 303 " and "", of which 202 and 303 remain. The spaces and
  // commas inside a number stay.
  struct Case {
    const char* value;
    std::vector<std::string> phones;
  } cases[] = {
      {"202", {"202"}},
      {"8 (495) 123-45-67,,*70W|303", {"8 (495) 123-45-67,,*70W", "303"}},
      {" 202 | | 303 |", {"202", "303"}},
      {"", {}},
      {"|", {}},
  };
  for (const Case& c : cases) {
    const StationOptions o = StationOptionsTable::Parse(std::string("b\totherPhones=") + c.value + "\r\n").For("b");
    EXPECT_EQ(o.otherPhones, c.phones) << c.value;
    // The same value goes through the setter as well, since a file line and a typed option must
    // lead to the same list.
    StationOptions set;
    std::string error;
    ASSERT_TRUE(SetStationOption(set, "otherPhones", c.value, error)) << error;
    EXPECT_EQ(set.otherPhones, c.phones) << c.value;
  }

  StationOptionsTable table;
  StationOptions o;
  o.otherPhones = {"202", "303"};
  table.Set("b", o);
  EXPECT_EQ(table.Format(), "b\tsecure=auto\tsendOnAnswer=1\tsecured=0\totherPhones=202|303\r\n");
  EXPECT_EQ(StationOptionsTable::Parse(table.Format()).For("b").otherPhones, o.otherPhones);
  // Setting an empty list over a line that already has the pair must take the pair out, not leave
  // "otherPhones=" behind.
  o.otherPhones.clear();
  table.Set("b", o);
  EXPECT_EQ(table.Format(), "b\tsecure=auto\tsendOnAnswer=1\tsecured=0\r\n");
}

}  // namespace

// Each case parses a whole file text and looks up one login. Anything not understood is passed
// over and leaves the default or the earlier value, never an error. In the escaped login, %09, %25
// and %0A become tab, percent and newline, while the percent in "100%" has no hex digits after it
// and is kept.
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
  // The line has an unknown pair and secure twice, to show what a rewrite does with each.
  StationOptionsTable table = StationOptionsTable::Parse(
      "# kept by hand\r\nbranch07\tcolour=blue\tsecure=off\tsecure=auto\r\nother\tfuture=1\r\n");
  StationOptions o = table.For("branch07");
  o.secure = SecureMode::Required;
  o.secured = true;
  // Known pairs are rewritten where they stand: both secure pairs become required, so it does not
  // matter which one a reader takes. sendOnAnswer and secured were not on the line and are added
  // at its end, and colour=blue keeps its place.
  table.Set("branch07", o);
  // A login not yet in the table gets a new line at the end. Its tab is written as %09, because a
  // bare tab would end the login early.
  table.Set("a\tb", StationOptions{});
  EXPECT_EQ(table.Format(),
            "branch07\tcolour=blue\tsecure=required\tsecure=required\tsendOnAnswer=1\tsecured=1\r\n"
            "other\tfuture=1\r\n"
            "a%09b\tsecure=auto\tsendOnAnswer=1\tsecured=0\r\n");
  ExpectOptions(StationOptionsTable::Parse(table.Format()).For("a\tb"), {SecureMode::Auto, true, false}, "new");

  // Renaming onto a login that already has a line replaces that line: future=1 goes, and the
  // renamed line keeps its place and its unknown pair. Renaming a login that is not there returns
  // false and changes nothing.
  EXPECT_TRUE(table.Rename("branch07", "other"));
  EXPECT_FALSE(table.Rename("nobody", "x"));
  EXPECT_EQ(table.Format(),
            "other\tcolour=blue\tsecure=required\tsecure=required\tsendOnAnswer=1\tsecured=1\r\n"
            "a%09b\tsecure=auto\tsendOnAnswer=1\tsecured=0\r\n");
}

class StationOptionsFile : public ConfigDirs {};

TEST_F(StationOptionsFile, LivesBesideConfigBinAndIsReplacedWhole) {
  StationOptionsTable table;
  // A missing file counts as success, so a first start needs no special case.
  ASSERT_TRUE(LoadStationOptions(config.programDir, table)) << "no file yet: an empty table";
  EXPECT_EQ(table.Format(), "");

  StationOptions o;
  o.sendOnAnswer = false;
  table.Set("branch07", o);
  ASSERT_TRUE(SaveStationOptions(config.programDir, table));
  EXPECT_EQ(ReadWholeFile(programDir / "stations.opt"), "branch07\tsecure=auto\tsendOnAnswer=0\tsecured=0\r\n");
  size_t files = 0;
  // Adding the bool counts the regular files. Exactly one means that saving left only stations.opt
  // in the directory.
  for (const auto& e : std::filesystem::directory_iterator(programDir.path)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u) << "no temporary file left beside it";

  StationOptionsTable again;
  ASSERT_TRUE(LoadStationOptions(config.programDir, again));
  EXPECT_FALSE(again.For("branch07").sendOnAnswer);

  std::filesystem::remove(programDir / "stations.opt");
  // A directory of the same name makes the path exist without being readable as a file. That must
  // fail, unlike a missing file; otherwise a later save could replace options that were never
  // read.
  std::filesystem::create_directory(programDir / "stations.opt");
  EXPECT_FALSE(LoadStationOptions(config.programDir, again)) << "there, but not readable as a file";
}

// The admin's limits: written only while set, so a line reads as it did
// before they were known; a value that is no count in range sets nothing.
TEST(StationOptions, LimitsAreWrittenOnlyWhileSet) {
  // The top of the range is 100000, so 100001 is refused. A value such as -1, 1e3 or an empty one
  // is not clipped or half read: the limit stays 0, which means off.
  struct Case {
    const char* text;
    int overdueWindows, maxFileAgeHours;
  } cases[] = {
      {"b\toverdueWindows=3\tmaxFileAgeHours=48\r\n", 3, 48},
      {"b\toverdueWindows=-1\tmaxFileAgeHours=1e3\r\n", 0, 0},
      {"b\toverdueWindows=100001\tmaxFileAgeHours=\r\n", 0, 0},
      {"b\toverdueWindows=100000\r\n", 100000, 0},
  };
  for (const Case& c : cases) {
    const StationOptions o = StationOptionsTable::Parse(c.text).For("b");
    EXPECT_EQ(o.overdueWindows, c.overdueWindows) << c.text;
    EXPECT_EQ(o.maxFileAgeHours, c.maxFileAgeHours) << c.text;
  }

  StationOptionsTable table = StationOptionsTable::Parse("b\tsecure=off\r\n");
  StationOptions o = table.For("b");
  std::string error;
  ASSERT_TRUE(SetStationOption(o, "overdueWindows", "2", error)) << error;
  // A refused value leaves the option as it was, so the line formatted below has overdueWindows
  // but no maxFileAgeHours.
  EXPECT_FALSE(SetStationOption(o, "maxFileAgeHours", "two", error));
  EXPECT_EQ(error, "maxFileAgeHours takes a whole number from 0 (off) to 100000, not \"two\"");
  table.Set("b", o);
  EXPECT_EQ(table.Format(), "b\tsecure=off\tsendOnAnswer=1\tsecured=0\toverdueWindows=2\r\n");
  // Zero is a valid value, not an error. It switches the limit off, and the next Set removes its
  // pair from the line.
  ASSERT_TRUE(SetStationOption(o, "overdueWindows", "0", error));
  table.Set("b", o);
  EXPECT_EQ(table.Format(), "b\tsecure=off\tsendOnAnswer=1\tsecured=0\r\n");
}
