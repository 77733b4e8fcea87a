// Names that arrive in a file header.
#include "link/store/inbox_names.h"

#include <cctype>

namespace brenko {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9: Windows opens the device instead of a
// file whatever the extension.
bool IsDeviceName(const std::string& name) {
  std::string base = UpperAscii(name.substr(0, name.find('.')));
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string BareName(const std::string& text) {
  size_t cut = text.find_last_of("\\/:");
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

bool IsAcceptableName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // 0x98 is no character in CP1251: such a name could only be stored
  // under another spelling.
  for (unsigned char c : name)
    if (IsControl(c) || c == 0x98) return false;
  char last = name.back();
  if (last == '.' || last == ' ') return false;
  return !IsDeviceName(name);
}

std::string NumberedName(const std::string& name, int n) {
  size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

std::string PrintableText(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (IsControl(static_cast<unsigned char>(c))) c = '?';
  return out;
}

}  // namespace brenko
