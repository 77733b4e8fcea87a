// The program directory taken from the program file's path.
#include <gtest/gtest.h>

#include <cstring>

#include "app/win32/program_directory.h"

using namespace brenko;

namespace {

// A bare "C:" would mean the drive's current directory, not its root, hence the kept backslash.
TEST(ProgramDirectory, UpToTheLastBackslashADriveRootKeepsIt) {
  struct Case {
    const char* program;
    const char* dir;
  } cases[] = {
      {"C:\\Brenko\\terminal.exe", "C:\\Brenko"},
      {"C:\\Программы\\Бренко\\terminal.exe", "C:\\Программы\\Бренко"},
      {"C:\\terminal.exe", "C:\\"},
      {"d:\\terminal.exe", "d:\\"},
      {"\\\\server\\share\\terminal.exe", "\\\\server\\share"},
  };
  for (const Case& c : cases) {
    char dir[256];
    // Filling the buffer first makes the comparison pass only if the function writes its own
    // terminating zero.
    std::memset(dir, 'x', sizeof dir);
    ASSERT_TRUE(ProgramDirectoryOf(c.program, dir, sizeof dir)) << c.program;
    EXPECT_STREQ(dir, c.dir) << c.program;
  }
}

TEST(ProgramDirectory, RefusedWhenItDoesNotFitOrHasNoDirectory) {
  char dir[11];
  EXPECT_TRUE(ProgramDirectoryOf("C:\\abcdefg\\t.exe", dir, sizeof dir));  // 10 and the zero
  // One letter more: 11 characters and the zero need 12 bytes, and dir has 11.
  EXPECT_FALSE(ProgramDirectoryOf("C:\\abcdefgh\\t.exe", dir, sizeof dir));
  EXPECT_FALSE(ProgramDirectoryOf("terminal.exe", dir, sizeof dir));
}

}  // namespace
