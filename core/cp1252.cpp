/*
 * Converts between Windows-1252 bytes and UTF-8. Decoding looks up only bytes 0x80..0x9F in kHigh,
 * takes every other byte as the code point of the same number, and writes each code point through
 * AppendUtf8. Encoding walks the UTF-8 input one sequence at a time, and any sequence it cannot
 * read or map gives a single '?'.
 */
#include "core/cp1252.h"

#include <cstdint>

namespace zk {
namespace {

// 0x80..0x9F; the rest of the upper half equals Latin-1.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

void AppendUtf8(std::string& s, char32_t cp) {
  // Replacing these values before the length is chosen means the four-byte branch only ever sees
  // U+10000..U+10FFFF, so its lead byte never goes past 0xF4.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string s;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    AppendUtf8(s, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
  }
  return s;
}

std::string Utf8ToWindows1252(std::string_view u) {
  std::string out;
  size_t i = 0;
  while (i < u.size()) {
    const auto b = static_cast<uint8_t>(u[i]);
    char32_t cp;
    size_t len;
    // The lead byte sets the sequence length and its payload bits; a stray continuation byte or a
    // byte 0xF8 and above falls to the else branch and costs one '?'.
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else {
      out += '?';
      ++i;
      continue;
    }
    // A sequence cut short by the end of input gives one '?' and stops the loop, so its remaining
    // bytes are not read as separate characters.
    if (i + len > u.size()) {
      out += '?';
      break;
    }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      const auto cb = static_cast<uint8_t>(u[i + k]);
      if ((cb & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cb & 0x3F);
    }
    // After a bad continuation byte only the lead byte is consumed, so the next pass reads the
    // following bytes afresh.
    i += ok ? len : 1;
    if (!ok) {
      out += '?';
      continue;
    }
    char mapped = '?';
    // Code points below 0x80 and from 0xA0 to 0xFF are their own byte; any other one is searched
    // for in kHigh and becomes 0x80 plus its index, or stays '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      mapped = static_cast<char>(cp);
    } else {
      for (int k = 0; k < 32; ++k)
        if (kHigh[k] == cp) mapped = static_cast<char>(0x80 + k);
    }
    out += mapped;
  }
  return out;
}

}  // namespace zk
