// The terminal's encoding and input: UTF-8 and termios.
#include "tools/brenko-config/terminal_text.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/text.h"
#include "tools/brenko-config/line_end.h"

namespace brenko {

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

}  // namespace brenko
