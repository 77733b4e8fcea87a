// The three buttons and the "Times" fonts. Failures leave a control or a
// font missing and are not reported.
#include "app/win32/controls.h"

#include "app/win32/ui_state.h"
#include "app/win32/wide_text.h"

namespace brenko {

namespace {

constexpr int kButtonFontHeight = 12;
constexpr int kPanelFontHeight = 16;

HWND CreateButton(HWND parent, HINSTANCE instance, const char* text, int left, int top, int width) {
  // Every button is a default push button (the heavy border); they are
  // told apart by their handles, so all have id 0.
  return CreateWindowExW(0, L"Button", Wide(text).c_str(), WS_VISIBLE | WS_CHILD | BS_DEFPUSHBUTTON,
                         left, top, width, 20, parent, nullptr, instance, nullptr);
}

HFONT CreateTimesFont(int height) {
  return CreateFontA(height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, "Times");
}

void SetFont(HWND control, HFONT font) {
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

}  // namespace

void CreateButtons(HWND parent, HINSTANCE instance) {
  ui.aboutButton = CreateButton(parent, instance, "О программе", 220, 200, 65);
  ui.hideButton = CreateButton(parent, instance, "Спрятать", 355, 200, 45);
  ui.settingsButton = CreateButton(parent, instance, "Настройки", 290, 200, 60);
}

void SetControlFonts() {
  HFONT buttonFont = CreateTimesFont(kButtonFontHeight);
  HFONT panelFont = CreateTimesFont(kPanelFontHeight);
  SetFont(ui.aboutButton, buttonFont);
  SetFont(ui.hideButton, buttonFont);
  SetFont(ui.settingsButton, buttonFont);
  SetFont(ui.statusPanel, panelFont);
}

}  // namespace brenko
