// Joining a name to a directory on POSIX: one separator, none after the root.
#include <gtest/gtest.h>

#include "platform/files.h"

using namespace brenko;

namespace {

TEST(JoinPath, PutsOneSeparatorBetweenAndNoneAfterTheRoot) {
  struct Case {
    const char* dir;
    const char* name;
    const char* path;
  } cases[] = {
      {"/", "x", "/x"},
      {"/in", "x", "/in/x"},
      {"in", "x", "in/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.dir, c.name), c.path) << c.dir;
}

}  // namespace
