// The terminal's side of brenko-config: its encoding and its input.
// Everything inside is CP1251, as in config.bin.
#pragma once
#include <string>

namespace brenko {

// Text typed on the command line or at the terminal, as CP1251; false when
// it has a character CP1251 lacks.
bool FromTerminal(const std::string& text, std::string& cp1251);
// CP1251 text as the terminal shows it.
std::string ToTerminal(const std::string& cp1251);

bool InputIsTerminal();

enum class InputLine { Read, End, NotCp1251 };
// One line of standard input without its line end, as CP1251. On a
// terminal `prompt` is shown on standard error first and the line is typed
// without echo when `hidden`.
InputLine ReadInputLine(const char* prompt, bool hidden, std::string& cp1251);

}  // namespace brenko
