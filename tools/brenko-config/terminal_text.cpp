// Terminal encoding and input: UTF-8 and termios on POSIX, the ANSI and
// console code pages on Windows.
#include "tools/brenko-config/terminal_text.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>

#include "platform/text.h"
#endif

namespace brenko {

namespace {

void DropLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

#ifdef _WIN32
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
#endif

}  // namespace

#ifdef _WIN32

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

#else

bool FromTerminal(const std::string& text, std::string& cp1251) {
  return Utf8ToCp1251(text, cp1251);
}

std::string ToTerminal(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

InputLine ReadInputLine(const char* prompt, bool hidden, std::string& cp1251) {
  const bool terminal = InputIsTerminal();
  termios saved{};
  bool quiet = hidden && terminal && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (quiet) {
    termios silent = saved;
    silent.c_lflag &= ~tcflag_t(ECHO);
    silent.c_lflag |= ECHONL;  // the Enter still moves to the next line
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  // Asked only once echo is off, so nothing typed after the prompt shows.
  if (terminal) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
  }
  std::string line;
  bool got = bool(std::getline(std::cin, line));
  if (quiet) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (!got) return InputLine::End;
  DropLineEnd(line);
  return Utf8ToCp1251(line, cp1251) ? InputLine::Read : InputLine::NotCp1251;
}

#endif

}  // namespace brenko
