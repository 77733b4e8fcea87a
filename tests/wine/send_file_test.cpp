// "Отправить файл...": the copy into a station's outbox (never over a
// waiting file, never under a name cut short, never into a root because
// an outbox text is empty), and the whole command worked by the UI driver
// through the open-file and recipient dialogs of a running terminal.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "sched/win32/manual_send.h"
#include "tests/support/win32/ui_driver.h"
#include "tests/support/win32/wine_support.h"

namespace {

using namespace ui_driver;
using wine_test::NewScratchDir;
using wine_test::ReadWholeFile;
using wine_test::WaitFor;
using wine_test::WriteWholeFile;

bool IsEmptyDir(const std::string& dir) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return true;
  bool empty = true;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") empty = false;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return empty;
}

TEST(CopyToOutbox, CopiesUnderTheBareNameAndLeavesTheChosenFile) {
  std::string from = NewScratchDir("pick"), outbox = NewScratchDir("out");
  ASSERT_TRUE(WriteWholeFile(from + "\\Отчёт.txt", "данные"));
  StationList table = {Station("Центр", "", outbox)};
  // The name as the file system spells it, whatever case the path used.
  EXPECT_TRUE(CopyToOutbox((from + "\\ОТЧЁТ.TXT").c_str(), table, 0));
  EXPECT_EQ(ReadWholeFile(outbox + "\\Отчёт.txt"), "данные");
  EXPECT_EQ(ReadWholeFile(from + "\\Отчёт.txt"), "данные");
}

TEST(CopyToOutbox, RefusesWithoutTouchingAnything) {
  std::string from = NewScratchDir("pick"), outbox = NewScratchDir("out");
  ASSERT_TRUE(WriteWholeFile(from + "\\report.txt", "new"));
  ASSERT_TRUE(WriteWholeFile(outbox + "\\waiting.txt", "old"));
  ASSERT_TRUE(WriteWholeFile(from + "\\waiting.txt", "new"));
  // A directory deep enough that outbox, backslash and name pass 259
  // characters: a copy would need a name cut short.
  std::string deep = NewScratchDir("deep");
  while (deep.size() < 240) {
    deep += "\\каталог";
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep;
  }
  std::string longName = std::string(30, 'n') + ".txt";
  ASSERT_TRUE(WriteWholeFile(from + "\\" + longName, "new"));

  StationList table = {Station("Пустой", "", ""), Station("Центр", "", outbox),
                       Station("Глубокий", "", deep)};
  struct Case {
    const char* what;
    std::string file;
    int station;
  } cases[] = {
      {"a file of that name waits", from + "\\waiting.txt", 1},
      {"no outbox text", from + "\\report.txt", 0},
      {"the target path would be cut", from + "\\" + longName, 2},
      {"no such station", from + "\\report.txt", 3},
      {"the chosen file is gone", from + "\\gone.txt", 1},
  };
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  std::string root = std::string(cwd, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(CopyToOutbox(c.file.c_str(), table, c.station));
  }
  EXPECT_EQ(ReadWholeFile(outbox + "\\waiting.txt"), "old");
  EXPECT_TRUE(IsEmptyDir(deep));
  EXPECT_EQ(ReadWholeFile(root + "report.txt"), "<missing>");
  EXPECT_EQ(ReadWholeFile(outbox + "\\report.txt"), "<missing>");
}

}  // namespace
