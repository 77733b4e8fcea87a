// The console's encoding and input: the ANSI and console code pages.
#include "tools/brenko-config/terminal_text.h"

#include <windows.h>

#include <cstdio>
#include <iostream>

#include "tools/brenko-config/line_end.h"

namespace brenko {

namespace {

// Converts between two code pages through UTF-16; false when a character
// has no form in the target page.
bool Recode(const std::string& text, UINT from, UINT to, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  int wide = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
  if (wide <= 0) return false;
  std::wstring w(size_t(wide), L'\0');
  MultiByteToWideChar(from, 0, text.data(), int(text.size()), w.data(), wide);
  BOOL lost = FALSE;
  BOOL* lostFlag = (to == CP_UTF8 || to == CP_UTF7) ? nullptr : &lost;
  DWORD flags = lostFlag ? WC_NO_BEST_FIT_CHARS : 0;
  int n = WideCharToMultiByte(to, flags, w.data(), wide, nullptr, 0, nullptr, lostFlag);
  if (n <= 0) return false;
  out.assign(size_t(n), '\0');
  WideCharToMultiByte(to, flags, w.data(), wide, out.data(), n, nullptr, lostFlag);
  return !lost;
}

}  // namespace

bool FromTerminal(const std::string& text, std::string& cp1251) {
  return Recode(text, CP_ACP, 1251, cp1251);
}

std::string ToTerminal(const std::string& cp1251) {
  UINT page = GetConsoleOutputCP();
  std::string out;
  if (!Recode(cp1251, 1251, page ? page : CP_ACP, out)) Recode(cp1251, 1251, CP_UTF8, out);
  return out;
}

bool InputIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

InputLine ReadInputLine(const char* prompt, bool hidden, std::string& cp1251) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  bool console = GetConsoleMode(in, &mode) != 0;
  if (console && hidden) SetConsoleMode(in, mode & ~DWORD(ENABLE_ECHO_INPUT));
  if (console) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
  }
  std::string line;
  bool got = bool(std::getline(std::cin, line));
  if (console && hidden) {
    SetConsoleMode(in, mode);
    std::fputs("\n", stderr);
  }
  if (!got) return InputLine::End;
  DropLineEnd(line);
  // The console types in its own code page, a pipe carries ANSI text.
  UINT page = console ? GetConsoleCP() : CP_ACP;
  return Recode(line, page ? page : CP_ACP, 1251, cp1251) ? InputLine::Read : InputLine::NotCp1251;
}

}  // namespace brenko
