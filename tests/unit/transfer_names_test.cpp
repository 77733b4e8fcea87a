// Names from a file header: the directory part, refusals, numbered names.
#include <gtest/gtest.h>

#include "link/store/inbox_names.h"

using namespace brenko;

namespace {

// Checks the functions that turn a name sent by the other side into one for the inbox: the
// directory part is cut off, the rest is accepted or refused, and a number can be added. A name
// ending in a separator leaves an empty one, which the acceptance check then refuses.
TEST(InboxNames, DirectoryPartIsRemoved) {
  struct Case {
    const char* text;
    const char* bare;
  } cases[] = {
      {"report.txt", "report.txt"},     {"..\\..\\evil.txt", "evil.txt"},
      {"C:\\Windows\\win.ini", "win.ini"}, {"a/b/c.txt", "c.txt"},
      {"D:boot.ini", "boot.ini"},       {"dir\\", ""},
      {"/", ""},
  };
  for (auto c : cases) EXPECT_EQ(BareName(c.text), c.bare) << c.text;
}

TEST(InboxNames, RefusedNames) {
  const char* refused[] = {"",       ".",     "..",      "name.",    "name ",  "tab\there",
                           "bell\a", "del\x7f", "a\x98" "b", "CON",     "con",      "Con.txt", "prn.log",
                           "AUX",    "nul.tar.gz", "COM1", "com9.txt", "LPT1",   "lpt5.doc"};
  // Device names are refused in any case and with any extension, but only as the whole part before
  // the first dot: "nul.tar.gz" fails, "nul_file" passes.
  for (const char* name : refused) EXPECT_FALSE(IsAcceptableName(name)) << name;
  const char* accepted[] = {"report.txt", ".profile", "COM10", "COM0", "console.txt", "LPT",
                            "nul_file",   "отчет.txt", "a b.txt", "x..y"};
  for (const char* name : accepted) EXPECT_TRUE(IsAcceptableName(name)) << name;
}

TEST(InboxNames, NumberedNameKeepsTheExtension) {
  EXPECT_EQ(NumberedName("report.txt", 1), "report (1).txt");
  EXPECT_EQ(NumberedName("archive.tar.gz", 12), "archive.tar (12).gz");
  EXPECT_EQ(NumberedName("README", 2), "README (2)");
  // A leading dot starts no extension, so the number goes at the end.
  EXPECT_EQ(NumberedName(".profile", 1), ".profile (1)");
}

TEST(InboxNames, PrintableTextKeepsOneLine) {
  EXPECT_EQ(PrintableText("a\nb\rc\x01"), "a?b?c?");
  EXPECT_EQ(PrintableText("отчет.txt"), "отчет.txt");
}

}  // namespace
