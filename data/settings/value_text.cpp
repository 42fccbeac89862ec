/*
 * Parses integers (decimal or hex), floats with a chosen decimal separator, and booleans from
 * text, without exceptions or locale. Each parser trims blanks and tabs and checks the form by
 * hand, then lets std::from_chars do the conversion. TryTextToBool and TextToIntDef build on
 * TryTextToInt.
 */
#include "data/settings/value_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zk {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool TryTextToInt(std::string_view text, int32_t& out) {
  std::string_view s = trimmed(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  int64_t value = 0;
  if (s.front() == '$') {
    s.remove_prefix(1);
    // Hexadecimal is a bit pattern: eight digits cover every 32-bit value.
    if (s.empty() || s.size() > 8) return false;
    uint32_t bits = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), bits, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    // The bits are reinterpreted as signed, so $FFFFFFFF is -1, and -$FFFFFFFF becomes 1 after the
    // negation below.
    value = static_cast<int32_t>(bits);
  } else {
    // from_chars would accept a second minus sign, so "--5" is rejected here rather than read as
    // -5.
    for (char c : s)
      if (!isDigit(c)) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    // The magnitude may reach 2147483648 only when negative, so "-2147483648" reads as the minimum
    // and "2147483648" fails.
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0)) return false;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(value);
  return true;
}

int32_t TextToIntDef(std::string_view text, int32_t def) {
  int32_t v;
  return TryTextToInt(text, v) ? v : def;
}

bool TryTextToFloat(std::string_view text, char decimalSeparator, double& out) {
  const std::string_view s = trimmed(text);
  // Checked by hand first, so that from_chars sees only the plain C form.
  std::string plain;
  plain.reserve(s.size());
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    // A plus sign is dropped because from_chars does not accept one.
    if (s[i] == '-') plain += '-';
    ++i;
  }
  size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) plain += s[i++], ++digits;
  if (i < s.size() && s[i] == decimalSeparator) {
    // The separator becomes '.', so with ',' the text "1,5e3" turns into "1.5e3" and reads 1500.
    plain += '.';
    ++i;
    while (i < s.size() && isDigit(s[i])) plain += s[i++], ++digits;
  }
  // A digit is needed on at least one side of the separator: ".5" and "5." read, "." does not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) plain += s[i++], ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  double v = 0;
  const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  // An exponent too large, as in 1e400, fails as out of range.
  if (r.ec != std::errc() || r.ptr != plain.data() + plain.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool TryTextToBool(std::string_view text, bool& out) {
  const std::string_view s = trimmed(text);
  auto equalsNoCase = [&](std::string_view word) {
    if (s.size() != word.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
    return true;
  };
  // " TRUE " reads true; "2" and "$1" read true and "0" reads false through the integer path.
  if (equalsNoCase("true")) return out = true, true;
  if (equalsNoCase("false")) return out = false, true;
  int32_t v;
  if (!TryTextToInt(s, v)) return false;
  out = v != 0;
  return true;
}

}  // namespace zk
