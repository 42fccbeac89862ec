/*
 * Text helpers: size and duration wording, hex dumps, delimited-text quoting, a printf wrapper and
 * version numbers. FormatS and FormatVersionText both go through substitute, so their patterns
 * never reach printf. The version texts read the ZK_VERSION_* build constants.
 */
#include "core/text_format.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "core/datetime.h"
#include "core/locale_format.h"
#include "core/utf16.h"
#include "core/version_config.h"

namespace zk {
namespace {

// One decimal place with the given separator; FormatSize uses it for each unit.
std::string fixed1(double v, char decimalSeparator) {
  return formatFixed(v, 1, NumberLocale{std::string(1, decimalSeparator)});
}

// Puts args in turn for each "%" + type and "%" for "%%"; copies anything
// else. Placeholders beyond the last argument give nothing.
std::string substitute(std::string_view pattern, char type, std::span<const std::string> args) {
  std::string s;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A '%' at the very end, or followed by another letter, falls through and is copied. Example:
    // "%s%%%x" with type 's' and args {"a"} gives "a%%x".
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == type) {
        if (next < args.size()) s += args[next++];
        ++i;
        continue;
      }
      if (pattern[i + 1] == '%') {
        s += '%';
        ++i;
        continue;
      }
    }
    s += pattern[i];
  }
  return s;
}

}  // namespace

std::string LocalizeText(std::string_view text) { return std::string(text); }

std::string FormatSize(uint32_t n) { return FormatSize(n, UserFormatSettings().decimalSeparator); }

std::string FormatSize(uint32_t n, char decimalSeparator) {
  if (n < 1000u) return std::to_string(n);
  // Units step at 1000 before rounding, so 999999 gives "1000.0 k".
  if (n < 1000000u) return fixed1(n / 1e3, decimalSeparator) + " k";
  if (n < 1000000000u) return fixed1(n / 1e6, decimalSeparator) + " M";
  return fixed1(n / 1e9, decimalSeparator) + " G";
}

std::string FormatDuration(uint32_t ms, int depth) {
  // Seconds, minutes and hours truncate, and depth counts the further units, each added by a
  // recursive call on the remainder. Example: 5400000 ms at depth 1 gives "1 hrs 30 min"; at depth
  // 2 the zero remainder adds "0 ms".
  if (ms <= 999u) return std::to_string(ms) + " ms";
  if (ms <= 59999u) return std::to_string(ms / 1000u) + " sec";
  if (ms <= 3599999u) {
    std::string s = std::to_string(ms / 60000u) + " min";
    if (depth > 0) s += " " + FormatDuration(ms % 60000u, depth - 1);
    return s;
  }
  if (ms <= 86399999u) {
    std::string s = std::to_string(ms / 3600000u) + " hrs";
    if (depth > 0) s += " " + FormatDuration(ms % 3600000u, depth - 1);
    return s;
  }
  // From one day up, days and weeks stand alone and ignore depth; 7 days or more count in whole
  // weeks.
  if (ms >= 604800000u) {
    const uint32_t w = ms / 604800000u;
    return std::to_string(w) + (w < 2 ? " week" : " weeks");
  }
  const uint32_t d = ms / 86400000u;
  return std::to_string(d) + (d < 2 ? " day" : " days");
}

std::string BytesToHex(const uint8_t* bytes, size_t count, std::string_view separator) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(count * (2 + separator.size()));
  for (size_t i = 0; i < count; ++i) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
    s += separator;
  }
  return s;
}

std::string DelimitedText(const std::vector<std::string>& items, char delimiter) {
  return DelimitedText(items, std::string_view(&delimiter, 1));
}

std::string DelimitedText(const std::vector<std::string>& items, std::string_view delimiter) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += delimiter;
    const std::string& s = items[i];
    // Quoting is decided per item; an empty item has no byte that would trigger it and is written
    // bare.
    const bool quote = (!delimiter.empty() && s.find(delimiter) != std::string::npos) ||
                       std::any_of(s.begin(), s.end(), [](char ch) {
                         const auto c = static_cast<unsigned char>(ch);
                         return c <= 0x20 || c == 0x7F || ch == '"';
                       });
    out += quote ? CsvQuote(s) : s;
  }
  return out;
}

std::string CsvDelimiterText(int32_t setting) {
  // The setting is cast to unsigned before masking, so a negative value still yields its low 16
  // bits; for example 59 gives ";".
  const auto code = static_cast<char16_t>(static_cast<uint32_t>(setting) & 0xFFFF);
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return ",";
  return Utf16ToUtf8(std::u16string_view(&code, 1));
}

std::string CsvQuote(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string Fmt(const char* format, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, format);
  // The first pass fills a 256-byte stack buffer. vsnprintf returns the full length needed, so a
  // longer result is formatted again into a string of exactly that size. The va_list is restarted
  // because the first pass consumed it.
  const int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n), '\0');
  va_start(ap, format);
  // The size + 1 lets vsnprintf put its terminating NUL in the string's own terminator slot.
  std::vsnprintf(out.data(), out.size() + 1, format, ap);
  va_end(ap);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string r(text);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

std::string StripControlChars(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 32) s += c;
  return s;
}

uint32_t VersionTextToInt(std::string_view text) {
  const auto space = text.find(' ');
  const std::string_view first = text.substr(0, space);
  uint32_t parts[3] = {0, 0, 0};
  size_t start = 0;
  int found = 0;
  for (int i = 0; i < 3; ++i) {
    // start moves past the end once a part had no dot, so a text with fewer than three parts stops
    // early with found below 3. Example: "2.3" finds 2 parts and gives 0.
    if (start > first.size()) break;
    const auto dot = first.find('.', start);
    const std::string_view piece =
        first.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    ++found;
    std::string digits;
    for (char c : piece)
      if (c >= '0' && c <= '9') digits += c;
    // A part that does not fit a 32-bit signed number counts 0, like an empty one.
    int64_t v = 0;
    bool ok = !digits.empty() && digits.size() <= 10;
    if (ok) {
      std::from_chars(digits.data(), digits.data() + digits.size(), v);
      ok = v <= std::numeric_limits<int32_t>::max();
    }
    parts[i] = ok ? static_cast<uint32_t>(v) : 0;
    if (dot == std::string_view::npos) {
      start = first.size() + 1;
    } else {
      start = dot + 1;
    }
  }
  if (found < 3) return 0;
  // Example: "10.0.5" gives 10 shl 24 or 5, that is 167772165.
  return (parts[0] << 24) | (parts[1] << 16) | parts[2];
}

uint64_t ComposeVersion(uint32_t major, uint32_t minor, uint32_t release, uint32_t build) {
  // Each field keeps its low 16 bits; for example 1, 2, 3, 4 gives 0x0001000200030004.
  const uint64_t ms = (static_cast<uint64_t>(major & 0xFFFF) << 16) | (minor & 0xFFFF);
  const uint64_t ls = (static_cast<uint64_t>(release & 0xFFFF) << 16) | (build & 0xFFFF);
  return (ms << 32) | ls;
}

uint64_t GetExeVersion() {
  return ComposeVersion(ZK_VERSION_MAJOR, ZK_VERSION_MINOR, ZK_VERSION_PATCH, ZK_VERSION_BUILD);
}

std::string FormatVersionText(std::string_view pattern, const uint32_t (&parts)[4]) {
  const std::string texts[4] = {std::to_string(parts[0]), std::to_string(parts[1]), std::to_string(parts[2]),
                                std::to_string(parts[3])};
  return substitute(pattern, 'd', texts);
}

std::string FormatS(std::string_view format, std::initializer_list<std::string> args) {
  return substitute(format, 's', std::span<const std::string>(args.begin(), args.size()));
}

std::string GetExeVersionText(std::string_view pattern) {
  const uint32_t parts[4] = {ZK_VERSION_MAJOR, ZK_VERSION_MINOR, ZK_VERSION_PATCH, ZK_VERSION_BUILD};
  return FormatVersionText(pattern, parts);
}

}  // namespace zk
