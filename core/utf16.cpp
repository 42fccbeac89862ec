/*
 * Converts between UTF-8 and UTF-16. Utf8ToUtf16 reads one sequence per step, takes its length and
 * its second byte's allowed range from leadOf, and writes U+FFFD for each broken piece. Code
 * points above U+FFFF become surrogate pairs. Utf16ToUtf8 joins valid pairs and passes each code
 * point to AppendUtf8.
 */
#include "core/utf16.h"

#include <cstdint>

#include "core/cp1252.h"

namespace zk {

namespace {

// Length of the sequence lead byte b starts (0: it starts none) and the range
// its second byte must lie in, which excludes overlong forms, surrogates and
// code points past U+10FFFF.
struct Lead {
  size_t len;
  uint8_t lo, hi;
};

Lead leadOf(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  Utf8ToUtf16(s, out);
  return out;
}

void Utf8ToUtf16(std::string_view s, std::u16string& out) {
  out.clear();
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    char32_t cp = 0xFFFD;
    size_t used = 1;
    if (b0 < 0x80) {
      cp = b0;
    } else if (const Lead lead = leadOf(b0); lead.len > 0) {
      // Keeps the lead byte's payload bits: for len 2, 0x7F >> 2 = 0x1F keeps five bits; for len
      // 4, 0x07 keeps three.
      char32_t v = b0 & (0x7F >> lead.len);
      // The loop stops at the first out-of-range follow-up byte or at the input's end, and used
      // counts only the bytes consumed, so the next step starts at the offending byte.
      for (; used < lead.len && i + used < s.size(); ++used) {
        const auto b = static_cast<uint8_t>(s[i + used]);
        const uint8_t lo = used == 1 ? lead.lo : 0x80, hi = used == 1 ? lead.hi : 0xBF;
        if (b < lo || b > hi) break;
        v = (v << 6) | (b & 0x3F);
      }
      // Only a complete sequence replaces the default U+FFFD.
      if (used == lead.len) cp = v;
    }
    i += used;
    // For example, U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace zk
