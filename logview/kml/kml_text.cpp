/*
 * Turns arbitrary bytes into text that the streaming KML writer can embed, as element content, a
 * double-quoted attribute value or CDATA content. Each mode first runs a byte scan; a pure-ASCII
 * text that needs nothing done comes back as it is. Any other text goes through one pass that
 * decodes UTF-8. That pass puts U+FFFD in place of each byte that starts no well-formed sequence,
 * drops code points XML 1.0 forbids and swaps markup characters for entities. CDATA content is
 * then split wherever "]]>" remains.
 */
#include "logview/kml/kml_text.h"

#include <cstdint>

namespace zk::kml {

namespace {

enum class Mode { Text, Attribute, CData };

// The XML 1.0 character rule: below 0x20 only TAB, LF and CR pass, and surrogates, U+FFFE, U+FFFF
// and anything above U+10FFFF are refused.
bool allowed(uint32_t cp) {
  if (cp < 0x20) return cp == 0x9 || cp == 0xA || cp == 0xD;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  return cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
}

// Length of the UTF-8 sequence at s[i] and its code point; 0 when the bytes
// there are no well-formed sequence.
size_t decode(std::string_view s, size_t i, uint32_t& cp) {
  const auto b = [&](size_t k) { return uint8_t(s[i + k]); };
  const uint8_t c = b(0);
  // ASCII bytes are their own code point, so a one-byte result means the character can be an XML
  // markup character.
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t n;
  uint32_t min;
  if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
    return 0;
  }
  // A sequence cut short by the end of the text counts as malformed, so reads never go past
  // s.size().
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // Overlong forms are rejected by the minimum for the length: C0 80 decodes to 0, which is below
  // 0x80, so it gives 0.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// The fast path's test. Any byte from 0x80 up makes a text unclean, so every non-ASCII text is
// decoded and checked. Attribute mode also refuses TAB, LF and CR, because they must become
// references there.
bool clean(std::string_view s, Mode mode) {
  for (const char ch : s) {
    const auto c = uint8_t(ch);
    if (c >= 0x80 || (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)) return false;
    switch (mode) {
      case Mode::Attribute:
        if (c == '"' || c == '\'' || c < 0x20) return false;
        [[fallthrough]];
      case Mode::Text:
        if (c == '&' || c == '<' || c == '>') return false;
        break;
      case Mode::CData:
        break;
    }
  }
  // CDATA content stays clean only without "]]>", which would close the section early.
  return mode != Mode::CData || s.find("]]>") == std::string_view::npos;
}

std::string convert(std::string_view s, Mode mode) {
  if (clean(s, mode)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 16);
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    const size_t n = decode(s, i, cp);
    // A bad byte becomes one U+FFFD and the scan moves on by just that byte, so the valid bytes
    // after it are still decoded.
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
      continue;
    }
    // Disallowed characters are skipped whole, with no replacement, unlike undecodable bytes.
    if (!allowed(cp)) {
      i += n;
      continue;
    }
    // Entities are only needed for single-byte characters, and CDATA takes them literally.
    if (n == 1 && mode != Mode::CData) {
      const char c = s[i];
      const char* entity = nullptr;
      if (c == '&') entity = "&amp;";
      if (c == '<') entity = "&lt;";
      if (c == '>') entity = "&gt;";
      if (mode == Mode::Attribute && c == '"') entity = "&quot;";
      if (mode == Mode::Attribute && c == '\'') entity = "&apos;";
      // A reader turns these into blanks in an attribute unless referenced.
      if (mode == Mode::Attribute && c == '\t') entity = "&#9;";
      if (mode == Mode::Attribute && c == '\n') entity = "&#10;";
      if (mode == Mode::Attribute && c == '\r') entity = "&#13;";
      if (entity) {
        out += entity;
        ++i;
        continue;
      }
    }
    out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::string EscapeText(std::string_view text) { return convert(text, Mode::Text); }
std::string EscapeAttribute(std::string_view text) { return convert(text, Mode::Attribute); }
// The clean test here also rejects "]]>", so any text holding it gets split. For example "a]]>b"
// becomes "a]]]]><![CDATA[>b", which the reader joins back into "a]]>b".
std::string CDataContent(std::string_view text) {
  if (clean(text, Mode::CData)) return std::string(text);
  // Split only after dropping characters: a dropped one may have stood
  // inside "]]>".
  const std::string kept = convert(text, Mode::CData);
  std::string out;
  out.reserve(kept.size() + 16);
  size_t from = 0;
  // Each match continues the search three characters on, so neighbouring occurrences are split one
  // by one.
  for (size_t at; (at = kept.find("]]>", from)) != std::string::npos; from = at + 3) {
    // End the section between "]]" and ">" and open a new one.
    out.append(kept, from, at - from);
    out += "]]]]><![CDATA[>";
  }
  out.append(kept, from, std::string::npos);
  return out;
}

}  // namespace zk::kml
