// The resources linked into terminal.exe: every icon at its size and depth,
// every dialog with its controls, their kinds and the styles the code
// relies on. terminal.exe is loaded as a data file, never run.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "res/resource_ids.h"

namespace {

// The build hands us a Unix path; Wine's Z: drive is the Unix root.
std::string WindowsPath(const char* unixPath) {
  // The path must be absolute: /build/terminal.exe becomes Z:\build\terminal.exe, while a relative
  // one would be taken from the current directory of drive Z.
  std::string path = std::string("Z:") + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The module is loaded once for the whole suite and shared by its tests, which only read from it.
// Pointers into its resources stay valid until TearDownTestSuite frees it.
class TerminalResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module = LoadLibraryExA(WindowsPath(TERMINAL_EXE_PATH).c_str(), nullptr,
                            LOAD_LIBRARY_AS_DATAFILE);
  }
  static void TearDownTestSuite() {
    if (module) FreeLibrary(module);
    module = nullptr;
  }
  // Checked before each test, because a null module would make the resource calls search the test
  // program itself instead of terminal.exe.
  void SetUp() override { ASSERT_NE(module, nullptr) << "cannot load " << TERMINAL_EXE_PATH; }

  static HMODULE module;
};
HMODULE TerminalResources::module = nullptr;

// Returns a pointer into the loaded module, so the caller frees nothing and must not use it after
// the module is gone. A missing resource gives null and leaves *size as it was, which is why
// callers start it at 0.
const void* ResourceData(HMODULE module, int id, LPCSTR type, DWORD* size) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (!found) return nullptr;
  *size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  return loaded ? LockResource(loaded) : nullptr;
}

#pragma pack(push, 2)
// The stored entry is 14 bytes long. Default alignment would round the struct up to 16, and every
// entry after the first would be read from the wrong place; the packing of 2 prevents that.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
// entries is declared with one element but stands for count of them, laid out one after another
// from offset 6.
struct GroupIconHeader {
  WORD reserved, type, count;
  GroupIconEntry entries[1];
};
#pragma pack(pop)

// The height is that of the picture alone, already halved from the stored bitmap height.
struct IconImage {
  LONG width, height;
  WORD bitCount;
};

// The images of one icon, as the headers of their bitmaps give them.
std::vector<IconImage> IconImages(HMODULE module, int id) {
  std::vector<IconImage> images;
  DWORD size = 0;
  auto group = static_cast<const GroupIconHeader*>(
      ResourceData(module, id, MAKEINTRESOURCEA(14), &size));  // RT_GROUP_ICON
  // An id with no icon group gives an empty list, which the callers see as a failed expectation.
  if (!group) return images;
  for (WORD i = 0; i < group->count; ++i) {
    DWORD bytes = 0;
    auto header = static_cast<const BITMAPINFOHEADER*>(
        ResourceData(module, group->entries[i].id, MAKEINTRESOURCEA(3), &bytes));  // RT_ICON
    // An icon's bitmap header counts the colour rows and the mask rows together, so a 32 × 32
    // image has biHeight 64 and is recorded as 32. An image that is absent or shorter than its
    // header is left out of the list.
    if (header && bytes >= sizeof(BITMAPINFOHEADER))
      images.push_back({header->biWidth, header->biHeight / 2, header->biBitCount});
  }
  return images;
}

// The size of the icon the system makes of resource id at size × size.
SIZE LoadedIconSize(HMODULE module, int id, int size) {
  // Stays 0 × 0 on any failure, so the size checks in the test fail without a separate error path.
  SIZE got = {0, 0};
  HICON icon = static_cast<HICON>(
      LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
  if (!icon) return got;
  ICONINFO info = {};
  BITMAP bm = {};
  if (GetIconInfo(icon, &info)) {
    // A monochrome icon has no colour bitmap; its mask then holds both halves, one above the
    // other, and a 32 × 32 icon gives a mask 64 rows high. That is why the height is halved only
    // in that case.
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    got = {bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
    // GetIconInfo hands out new bitmaps that belong to the caller; destroying the icon does not
    // delete them.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  // The icon was loaded without LR_SHARED, so it is ours to destroy.
  DestroyIcon(icon);
  return got;
}

TEST_F(TerminalResources, EveryIconHasItsSizeInSixteenColours) {
  struct Case {
    int id;
    LONG size;
  };
  std::vector<Case> cases = {{IDI_ABOUT, 32}, {IDI_KEY, 32},  {IDI_MAIN, 32},
                             {IDI_MODEM, 32}, {IDI_DIAL, 32}, {IDI_SERVICE, 32}};
  for (int id = IDI_BLINK_FIRST; id <= IDI_BLINK_LAST; ++id) cases.push_back({id, 16});
  // Six named icons and ten blink icons. The count catches a change in the blink id range that
  // would otherwise quietly shorten or lengthen the loop.
  ASSERT_EQ(cases.size(), 16u);

  for (const Case& c : cases) {
    SCOPED_TRACE("icon " + std::to_string(c.id));
    std::vector<IconImage> images = IconImages(module, c.id);
    ASSERT_FALSE(images.empty());
    bool hasSize = false;
    for (const IconImage& im : images) {
      // Four bits per pixel is sixteen colours. This holds for each image in the group, while the
      // size below needs to be met by just one of them.
      EXPECT_EQ(im.bitCount, 4);
      if (im.width == c.size && im.height == c.size) hasSize = true;
    }
    EXPECT_TRUE(hasSize);
    // The first half reads the headers; this one has the system build a real icon, so image data
    // it cannot turn into an icon fails here.
    SIZE loaded = LoadedIconSize(module, c.id, c.size);
    EXPECT_EQ(loaded.cx, c.size);
    EXPECT_EQ(loaded.cy, c.size);
  }
}

TEST_F(TerminalResources, MainIconAlsoCarriesASmallImage) {
  // With no small icon in the window class the system looks for one inside
  // the class icon (caption, task switcher); the tray scales it too.
  bool small = false;
  for (const IconImage& im : IconImages(module, IDI_MAIN))
    if (im.width == 16 && im.height == 16) small = true;
  EXPECT_TRUE(small);
}

// FALSE leaves each message to the default dialog handling, so the controls stay as the template
// made them.
INT_PTR CALLBACK QuietDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// For a button the low bits of styleBits name its kind and must match exactly; for other classes
// each bit is a flag, and extra bits in the real style are accepted.
struct ControlCase {
  int id;
  const char* className;
  LONG styleBits;  // bits that must be set
};

struct DialogCase {
  int id;
  const char* caption;
  int iconPictures;  // static controls that show an icon
  std::vector<ControlCase> controls;
};

// The tables give the least each control must have, not its full style. A button listed with
// WS_TABSTOP alone has kind 0, a plain push button, so OK in the settings dialog is expected not
// to be a default button.
std::vector<DialogCase> Dialogs() {
  const LONG editPassword = ES_PASSWORD | WS_TABSTOP;
  const LONG editNumber = ES_NUMBER | WS_TABSTOP;
  const LONG button = WS_TABSTOP;
  return {
      {IDD_RECIPIENT,
       "Получатель...",
       0,
       {{IDC_RECIPIENT_LIST, "ListBox", LBS_NOTIFY},
        {IDOK, "Button", BS_DEFPUSHBUTTON},
        {IDCANCEL, "Button", button}}},
      {IDD_STATIONS,
       "Станции...",
       0,
       {{IDOK, "Button", BS_DEFPUSHBUTTON},
        {IDCANCEL, "Button", button},
        {IDC_INBOX_DIR, "Edit", ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_OUTBOX_DIR, "Edit", ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_BROWSE_INBOX, "Button", button},
        {IDC_BROWSE_OUTBOX, "Button", button},
        {IDC_LOGIN, "Edit", WS_TABSTOP},
        {IDC_PASSWORD, "Edit", editPassword},
        {IDC_PASSWORD_CONFIRM, "Edit", editPassword},
        {IDC_PHONE, "Edit", WS_TABSTOP},
        {IDC_STATION_NAME, "Edit", WS_TABSTOP},
        {IDC_START_HOUR, "Edit", editNumber | ES_CENTER},
        {IDC_START_MINUTE, "Edit", editNumber | ES_CENTER},
        {IDC_END_HOUR, "Edit", editNumber | ES_CENTER},
        {IDC_END_MINUTE, "Edit", editNumber | ES_CENTER},
        {IDC_PREVIOUS, "Button", button},
        {IDC_NEXT, "Button", button},
        {IDC_DELETE, "Button", button},
        {IDC_ADD, "Button", button},
        {IDC_STORE, "Button", button}}},
      {IDD_ABOUT, "О программе", 1, {{IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP}}},
      {IDD_SETTINGS,
       "Настройки",
       5,
       {{IDC_PORT_NAME, "ComboBox", CBS_DROPDOWN | CBS_SORT},
        {IDC_PORT_SETUP, "Button", button},
        {IDC_TONE_DIAL, "Button", BS_AUTORADIOBUTTON},
        {IDC_PULSE_DIAL, "Button", BS_AUTORADIOBUTTON},
        {IDC_AUTOSTART, "Button", BS_AUTOCHECKBOX | WS_TABSTOP},
        {IDC_KEEP_LOG, "Button", BS_AUTOCHECKBOX | WS_TABSTOP},
        {IDOK, "Button", button},
        {IDCANCEL, "Button", button},
        {IDC_KEY_CONFIRM, "Edit", editPassword | ES_AUTOHSCROLL},
        {IDC_KEY, "Edit", editPassword | ES_AUTOHSCROLL},
        {IDC_CHECK_INTERVAL, "Edit", editNumber},
        {IDC_ANSWER_RINGS, "Edit", editNumber},
        {IDC_HIDE_TO_TRAY, "Button", BS_AUTOCHECKBOX | WS_TABSTOP},
        {IDC_DIAL_ATTEMPTS, "Edit", editNumber},
        {IDC_RETRY_PAUSE, "Edit", WS_TABSTOP},
        {IDC_ALWAYS_ON_TOP, "Button", BS_AUTOCHECKBOX | WS_TABSTOP},
        {IDC_STATIONS, "Button", button}}},
  };
}

std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

int CountIconPictures(HWND dialog) {
  int count = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // The static kind is a number in the low bits, and other classes use those bits differently:
    // BS_AUTOCHECKBOX is 3, the same as SS_ICON. Without the class check each automatic check box
    // would count as an icon.
    bool isIcon = (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                  lstrcmpiA(ClassOf(child).c_str(), "Static") == 0;
    // The control answers zero when its icon could not be loaded, so a picture whose icon id is
    // wrong is not counted.
    if (isIcon && SendMessageA(child, STM_GETICON, 0, 0)) ++count;
  }
  return count;
}

TEST_F(TerminalResources, EveryDialogHasItsControls) {
  for (const DialogCase& d : Dialogs()) {
    SCOPED_TRACE("dialog " + std::to_string(d.id));
    HWND dialog = CreateDialogParamA(module, MAKEINTRESOURCEA(d.id), nullptr, QuietDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // The template must not carry WS_VISIBLE, or the dialog would appear as soon as it is created.
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(TextOf(dialog), d.caption);  // Cyrillic arrives as CP1251
    EXPECT_EQ(CountIconPictures(dialog), d.iconPictures);
    for (const ControlCase& c : d.controls) {
      SCOPED_TRACE("control " + std::to_string(c.id));
      HWND control = GetDlgItem(dialog, c.id);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(lstrcmpiA(ClassOf(control).c_str(), c.className), 0) << ClassOf(control);
      LONG style = GetWindowLongA(control, GWL_STYLE);
      // Testing kinds as flags would let wrong ones through: a group box is 7, which contains both
      // bits of an automatic check box, 3. So the kind is compared whole and only the remaining
      // bits are tested as flags.
      if (lstrcmpiA(c.className, "Button") == 0) {
        // Button kinds are a number in the low bits, not a set of flags.
        EXPECT_EQ(style & BS_TYPEMASK, c.styleBits & BS_TYPEMASK);
        EXPECT_EQ(style & c.styleBits & ~BS_TYPEMASK, c.styleBits & ~BS_TYPEMASK);
      } else {
        EXPECT_EQ(style & c.styleBits, c.styleBits);
      }
    }
    DestroyWindow(dialog);
  }
}

TEST_F(TerminalResources, ControlsWithoutTabStopsAreTheListedOnes) {
  // The port list and the two dial-mode buttons are left out of the tab
  // order; every other edit and button of the settings dialog is in it.
  HWND dialog =
      CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_SETTINGS), nullptr, QuietDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  // The dialog table can only demand bits that are set, so a tab stop wrongly given to one of
  // these three would pass there; their absence is checked here.
  for (int id : {IDC_PORT_NAME, IDC_TONE_DIAL, IDC_PULSE_DIAL}) {
    HWND control = GetDlgItem(dialog, id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetWindowLongA(control, GWL_STYLE) & WS_TABSTOP, 0) << id;
  }
  DestroyWindow(dialog);
}

}  // namespace
