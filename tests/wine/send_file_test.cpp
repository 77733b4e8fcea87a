// "Отправить файл...": the copy into a station's outbox (never over a
// waiting file, never under a name cut short, never into a root because
// an outbox text is empty), and the whole command worked by the UI driver
// through the open-file and recipient dialogs of a running terminal.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/win32/send_file.h"
#include "tests/support/win32/ui_driver.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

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

namespace {

// Items of the tray menu while no inbox holds files.
constexpr int kSendFileItem = 0;

class SendFileCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseBuild(TERMINAL_EXE_PATH, SOURCE_DIR);
    ASSERT_TRUE(EnterDesktop("brenko-send", 800, 600));
  }

  void SetUp() override {
    outbox[0] = NewScratchDir("out0");
    outbox[1] = NewScratchDir("out1");
    picks = NewScratchDir("picks");
    // The third outbox is named relative to the program's directory.
    ASSERT_TRUE(CreateDirectoryA((terminal.dir() + "\\local-out").c_str(), nullptr));
    ASSERT_TRUE(WriteConfig(terminal.dir(), SettingsBlock{},
                            {Station("Центр", "", outbox[0]), Station("Филиал", "", outbox[1]),
                             Station("Местный", "", "local-out")}));
    ASSERT_TRUE(terminal.Start());
    window = terminal.WaitUntilStarted();
    ASSERT_NE(window, nullptr);
  }

  // The open-file dialog of "Отправить файл...".
  HWND OpenFileDialog() {
    HWND menu = OpenTrayMenu(window);
    if (!menu || !PickMenuItem(menu, kSendFileItem)) return nullptr;
    return WaitForVisibleDialog(terminal.pid(), "Открыть");
  }

  HWND Recipients() { return WaitForVisibleDialog(terminal.pid(), "Получатель..."); }

  // Ends `dialog` with `id` and waits until the program has done what
  // follows (the copy is made on its main thread).
  void Finish(HWND dialog, int id) {
    CloseDialog(dialog, id);
    ASSERT_TRUE(WaitUntilGone(dialog));
    DWORD_PTR ignored;
    ASSERT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kLimitMs, &ignored), 0);
  }

  // Moves down the list with the keyboard to `station`; the first press
  // selects the name that has the focus.
  static void MoveTo(HWND list, int station) {
    for (int i = 0; i < station + 1; ++i) PostKey(list, VK_DOWN);
    ASSERT_TRUE(WaitFor([&] {
      return SendMessageA(list, LB_GETCURSEL, 0, 0) == station &&
             SendMessageA(list, LB_GETCARETINDEX, 0, 0) == station;
    }));
  }

  // The whole command: pick `file`, move to `station` unless it is the
  // first (OK without a choice), OK.
  void Send(const std::string& file, int station) {
    HWND open = OpenFileDialog();
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(SetFileDialogName(open, file));
    CloseDialog(open, IDOK);
    HWND list = GetDlgItem(Recipients(), 1000);
    ASSERT_NE(list, nullptr);
    if (station > 0) MoveTo(list, station);
    Finish(GetParent(list), IDOK);
  }

  Terminal terminal{"send"};
  HWND window = nullptr;
  std::string outbox[2], picks;
};

TEST_F(SendFileCommand, CopiesIntoTheChosenOutboxAndNeverOverAWaitingFile) {
  const std::string letter = picks + "\\письмо.txt";
  ASSERT_TRUE(WriteWholeFile(letter, "первое"));

  // The recipient list holds the names in table order.
  HWND open = OpenFileDialog();
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(SetFileDialogName(open, letter));
  CloseDialog(open, IDOK);
  HWND recipients = Recipients();
  ASSERT_NE(recipients, nullptr);
  EXPECT_EQ(ListTexts(GetDlgItem(recipients, 1000)), (std::vector<std::string>{"Центр", "Филиал", "Местный"}));
  EXPECT_TRUE(Screenshot("recipient-list", {window, recipients}));
  MoveTo(GetDlgItem(recipients, 1000), 1);
  Finish(recipients, IDOK);
  EXPECT_EQ(ReadWholeFile(outbox[1] + "\\письмо.txt"), "первое");
  EXPECT_TRUE(IsEmptyDir(outbox[0]));
  EXPECT_EQ(ReadWholeFile(letter), "первое");  // the chosen file stays

  // The same name again: the waiting file is left as it is.
  ASSERT_TRUE(WriteWholeFile(letter, "второе"));
  Send(letter, 1);
  EXPECT_EQ(ReadWholeFile(outbox[1] + "\\письмо.txt"), "первое");

  // OK without moving in the list: the first station.
  Send(letter, 0);
  EXPECT_EQ(ReadWholeFile(outbox[0] + "\\письмо.txt"), "второе");
}

TEST_F(SendFileCommand, ProposesTheLastFileAndCancellingEitherDialogCopiesNothing) {
  const std::string first = picks + "\\первый.txt", second = picks + "\\второй.txt";
  ASSERT_TRUE(WriteWholeFile(first, "1"));
  ASSERT_TRUE(WriteWholeFile(second, "2"));
  Send(first, 0);
  ASSERT_EQ(ReadWholeFile(outbox[0] + "\\первый.txt"), "1");

  HWND open = OpenFileDialog();
  ASSERT_NE(open, nullptr);
  EXPECT_NE(FileDialogName(open).find("первый.txt"), std::string::npos) << FileDialogName(open);
  Finish(open, IDCANCEL);

  open = OpenFileDialog();
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(SetFileDialogName(open, second));
  CloseDialog(open, IDOK);
  HWND recipients = Recipients();
  ASSERT_NE(recipients, nullptr);
  Finish(recipients, IDCANCEL);

  EXPECT_EQ(ReadWholeFile(outbox[0] + "\\второй.txt"), "<missing>");
  EXPECT_EQ(ReadWholeFile(outbox[1] + "\\второй.txt"), "<missing>");
  EXPECT_TRUE(IsEmptyDir(outbox[1]));
}

TEST_F(SendFileCommand, ARelativeOutboxIsStillTheProgramsAfterTheDialog) {
  // The dialog moves the working directory to the chosen file's; the
  // program's own is back before the copy.
  ASSERT_TRUE(WriteWholeFile(picks + "\\местное.txt", "здесь"));
  HWND open = OpenFileDialog();
  ASSERT_NE(open, nullptr);
  // The user goes to the folder first, then picks the file in it.
  ASSERT_TRUE(SetFileDialogName(open, picks));
  CloseDialog(open, IDOK);
  const std::string folder = picks.substr(picks.rfind('\\') + 1);
  ASSERT_TRUE(WaitFor([&] {
    return TextOf(GetDlgItem(open, 0x471)).find(folder) != std::string::npos;  // "Искать в"
  }));
  ASSERT_TRUE(SetFileDialogName(open, "местное.txt"));
  CloseDialog(open, IDOK);
  HWND list = GetDlgItem(Recipients(), 1000);
  ASSERT_NE(list, nullptr);
  MoveTo(list, 2);
  Finish(GetParent(list), IDOK);
  EXPECT_EQ(ReadWholeFile(terminal.dir() + "\\local-out\\местное.txt"), "здесь");
  EXPECT_EQ(ReadWholeFile(picks + "\\local-out\\местное.txt"), "<missing>");
}

}  // namespace
