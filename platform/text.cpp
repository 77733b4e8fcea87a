/*
 * Converts between CP1251 and UTF-8 by way of Unicode code points. Both directions share
 * kHighHalf, indexed by byte one way and searched by code point the other. Towards UTF-8 every
 * byte yields something; towards CP1251 the first bad sequence or unmappable character ends the
 * conversion.
 */
#include "platform/text.h"

#include <cstdint>

namespace brenko {

namespace {

// Unicode code points of CP1251 bytes 0x80..0xBF (0 = unassigned);
// 0xC0..0xFF are U+0410..U+044F in order.
const uint16_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

uint32_t CodePointOf(unsigned char c) {
  if (c < 0x80) return c;
  if (c >= 0xC0) return 0x0410 + (c - 0xC0);
  return kHighHalf[c - 0x80];
}

bool ByteOf(uint32_t cp, char& out) {
  if (cp < 0x80) { out = char(cp); return true; }
  if (cp >= 0x0410 && cp <= 0x044F) { out = char(0xC0 + (cp - 0x0410)); return true; }
  for (int i = 0; i < 64; ++i) {
    if (kHighHalf[i] != 0 && kHighHalf[i] == cp) { out = char(0x80 + i); return true; }
  }
  return false;
}

// Three bytes are enough, as the table's values and U+FFFD all fit in 16 bits. Byte 0xC0 is U+0410
// and becomes D0 90; byte 0x88 is U+20AC and becomes E2 82 AC.
void AppendUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string Cp1251ToUtf8(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    uint32_t cp = CodePointOf(c);
    AppendUtf8(cp ? cp : 0xFFFD, out);  // 0x98 has no character
  }
  return out;
}

// On false, `out` keeps the part converted so far. It must not be the same string as `text`,
// because it is cleared before reading starts.
bool Utf8ToCp1251(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    uint32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else return false;
    // i + extra is the index of the sequence's last byte; a lone D0 at the end needs one more and
    // fails here.
    if (i + extra >= text.size()) return false;  // cut-off sequence
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = text[i + k];
      if ((d & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: D0 90 starts as 0x10 and becomes 0x410, which ByteOf
      // turns into 0xC0.
      cp = (cp << 6) | (d & 0x3F);
    }
    char b;
    if (!ByteOf(cp, b)) return false;
    out += b;
    i += 1 + extra;
  }
  return true;
}

}  // namespace brenko
