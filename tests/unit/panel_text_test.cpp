// The status panel's text: six newest entries, " \n " after each.
#include <gtest/gtest.h>

#include <string>

#include "sched/panel_text.h"

using namespace brenko;

namespace {

std::string Compose(const std::string& current, const std::string& entry) {
  char out[kStatusCapacity];
  ComposeStatus(current.c_str(), entry.c_str(), out);
  return out;
}

TEST(StatusPanel, EntriesAccumulateAndTheSeventhDropsTheFirst) {
  struct Case {
    std::string current, entry, expected;
  } cases[] = {
      {"", "A", "A \n "},
      {"A \n ", "B", "A \n B \n "},
      {"", "", " \n "},
      {"A \n B \n C \n D \n E \n F \n ", "G", " B \n C \n D \n E \n F \n G \n "},
      {" B \n C \n D \n E \n F \n G \n ", "H", " C \n D \n E \n F \n G \n H \n "},
  };
  for (const auto& c : cases) EXPECT_EQ(Compose(c.current, c.entry), c.expected) << c.entry;
}

TEST(StatusPanel, LongEntryDropsFurtherOldEntriesUntilItFits) {
  std::string a(100, 'a'), b(100, 'b'), path(200, 'p');
  std::string current = a + " \n " + b + " \n ";
  std::string result = Compose(current, path);
  EXPECT_EQ(result, " " + path + " \n ");  // both old entries had to go
  EXPECT_LE(result.size(), 259u);
}

TEST(StatusPanel, EntryTooLongForThePanelIsCutAtItsEnd) {
  std::string huge(400, 'x');
  std::string result = Compose("", huge);
  EXPECT_EQ(result.size(), 259u);
  EXPECT_EQ(result.substr(result.size() - 3), " \n ");
}

}  // namespace
