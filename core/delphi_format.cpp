/*
 * DelphiFormat reads the format once, copying plain characters and expanding each specifier in
 * turn. An optional index moves the argument cursor; then alignment, width and precision are read,
 * with "*" taking an integer argument; then the type letter picks a converter. The cursor `next`
 * is shared by "*" and by the value, so a specifier consumes the width argument, then the
 * precision argument, then the value, in that order. Number text comes from snprintf, is reshaped
 * by formatE, formatG or groupThousands, has its '.' swapped for the decimal separator, and is
 * finally space-padded to the width.
 */
#include "core/delphi_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>

namespace zk {
namespace {

// Always throws; the message carries the whole format and the position of the '%' that started the
// bad specifier.
[[noreturn]] void fail(std::string_view format, size_t pos, const std::string& why) {
  throw std::invalid_argument("Format '" + std::string(format) + "' invalid or incompatible with argument at " +
                              std::to_string(pos) + ": " + why);
}

// Replaces every '.', and only '.', so thousands commas from groupThousands stay commas.
std::string withSeparator(std::string s, char sep) {
  if (sep != '.')
    for (char& c : s)
      if (c == '.') c = sep;
  return s;
}

// Pascal's %e: one digit, the decimal separator, precision-1 digits, "E",
// sign and at least three exponent digits.
std::string formatE(double v, int prec) {
  // Precision is clamped to 1..18 significant digits, so precision 0 still prints one digit.
  if (prec < 1) prec = 1;
  if (prec > 18) prec = 18;
  char buf[64];
  // prec-1 decimals give prec significant digits: 1234.5 with prec 3 prints "1.23E+03".
  std::snprintf(buf, sizeof buf, "%.*E", prec - 1, v);
  std::string s(buf);
  const auto e = s.find('E');
  // Infinity and NaN print without an exponent and are returned as they are.
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e);
  const char sign = s[e + 1];
  // The exponent digits are zero-padded on the left to three, so "E+03" becomes "E+003".
  std::string digits = s.substr(e + 2);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return mant + "E" + sign + digits;
}

// Pascal's %g: shortest of fixed and scientific with at most prec significant
// digits, no trailing zeros.
std::string formatG(double v, int prec) {
  // Both an absent precision (-1) and one out of range become 15.
  if (prec < 1 || prec > 18) prec = 15;
  // Zero returns early because log10(0) is minus infinity.
  if (v == 0) return "0";
  // Decimal exponent of the leading digit: 1234.5 gives 3, 0.00012 gives -4.
  const int exp10 = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  char buf[64];
  // Scientific form when the exponent is below -5 or reaches prec. For 12345 with prec 3, formatE
  // gives "1.23E+004", and trimming the exponent leaves "1.23E+04".
  if (exp10 < -5 || exp10 >= prec) {
    std::string s = formatE(v, prec);
    const auto e = s.find('E');
    std::string mant = s.substr(0, e);
    if (mant.find('.') != std::string::npos) {
      while (!mant.empty() && mant.back() == '0') mant.pop_back();
      if (!mant.empty() && mant.back() == '.') mant.pop_back();
    }
    std::string exp = s.substr(e + 2);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    return mant + "E" + s[e + 1] + (exp.size() < 2 ? "0" + exp : exp);
  }
  // prec-1-exp10 decimals keep prec significant digits: 3.14159 with prec 3 has exponent 0 and
  // prints "3.14". Trailing zeros are then stripped, so 2.5 prints "2.5".
  std::snprintf(buf, sizeof buf, "%.*f", std::max(0, prec - 1 - exp10), v);
  std::string s(buf);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// Inserts ',' before every third digit counted back from the dot, keeping the sign and the
// fraction: "-1234567.50" becomes "-1,234,567.50".
std::string groupThousands(const std::string& fixed) {
  size_t start = (fixed[0] == '-') ? 1 : 0;
  size_t dot = fixed.find('.');
  if (dot == std::string::npos) dot = fixed.size();
  std::string intPart = fixed.substr(start, dot - start);
  std::string out;
  for (size_t i = 0; i < intPart.size(); ++i) {
    if (i > 0 && (intPart.size() - i) % 3 == 0) out += ',';
    out += intPart[i];
  }
  return fixed.substr(0, start) + out + fixed.substr(dot);
}

}  // namespace

std::string DelphiFormat(std::string_view format, std::span<const FormatArg> args, char decimalSeparator) {
  std::string out;
  size_t next = 0;  // argument used by a specifier without an index
  size_t i = 0;
  const size_t n = format.size();
  // "*" takes the next argument, which must be an integer. Otherwise decimal digits are read, and
  // a value above 100000 throws. Returns false when nothing was read, leaving value 0.
  auto readNumber = [&](size_t& p, int& value) -> bool {
    if (p < n && format[p] == '*') {
      if (next >= args.size() || !std::holds_alternative<int64_t>(args[next])) fail(format, p, "'*' needs an integer");
      value = static_cast<int>(std::get<int64_t>(args[next++]));
      ++p;
      return true;
    }
    bool any = false;
    value = 0;
    while (p < n && format[p] >= '0' && format[p] <= '9') {
      value = value * 10 + (format[p] - '0');
      if (value > 100000) fail(format, p, "number too large");
      ++p;
      any = true;
    }
    return any;
  };

  while (i < n) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    const size_t specStart = i++;
    if (i < n && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // index, left alignment, width, precision
    bool left = false;
    int width = -1, prec = -1;
    {
      // An index is digits followed by ':'; look ahead without taking "*".
      size_t p = i;
      size_t num = 0;
      while (p < n && format[p] >= '0' && format[p] <= '9' && num < 100000) num = num * 10 + static_cast<size_t>(format[p++] - '0');
      if (p > i && p < n && format[p] == ':') {
        next = num;
        i = p + 1;
      }
    }
    if (i < n && format[i] == '-') {
      left = true;
      ++i;
    }
    {
      int w = 0;
      // width stays -1 when no width is given.
      if (readNumber(i, w)) width = w;
    }
    if (i < n && format[i] == '.') {
      ++i;
      int p = 0;
      readNumber(i, p);
      prec = p;  // "." alone means precision 0
    }
    // A format ending after '%' or after its modifiers throws.
    if (i >= n) fail(format, specStart, "missing type");
    // Type letters are lowercased, so "%D" acts as "%d"; hexadecimal digits are upper-case either
    // way.
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i++])));
    // The value argument is taken only after any "*" arguments.
    if (next >= args.size()) fail(format, specStart, "no argument " + std::to_string(next));
    const FormatArg& arg = args[next++];

    std::string text;
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        if (!std::holds_alternative<int64_t>(arg)) fail(format, specStart, "integer expected");
        const int64_t v = std::get<int64_t>(arg);
        char buf[32];
        // For negatives, x prints the 64-bit two's-complement pattern, and u keeps only the low 32
        // bits (-1 prints 4294967295). d prints the magnitude, and its sign is added after zero
        // padding.
        if (type == 'x')
          std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
        else if (type == 'u')
          std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(static_cast<uint32_t>(v)));
        else
          std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::llabs(v)));
        text = buf;
        // For integers, precision is a minimum digit count, so "%.3d" of -5 gives "-005".
        if (prec > 0 && static_cast<int>(text.size()) < prec) text.insert(0, static_cast<size_t>(prec) - text.size(), '0');
        if (type == 'd' && v < 0) text.insert(text.begin(), '-');
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n': {
        // An integer argument is not accepted for e, f, g or n.
        double v;
        if (std::holds_alternative<double>(arg))
          v = std::get<double>(arg);
        else
          fail(format, specStart, "floating-point value expected");
        if (type == 'e') {
          text = formatE(v, prec < 0 ? 15 : prec);
        } else if (type == 'g') {
          text = formatG(v, prec);
        } else {
          char buf[512];
          // f and n default to two decimals, capped at 18. The large buffer holds fixed text of
          // values near the double range, which run to over 300 digits.
          std::snprintf(buf, sizeof buf, "%.*f", prec < 0 ? 2 : std::min(prec, 18), v);
          text = type == 'n' ? groupThousands(buf) : buf;
        }
        text = withSeparator(text, decimalSeparator);
        break;
      }
      case 's': {
        if (!std::holds_alternative<std::string>(arg)) fail(format, specStart, "string expected");
        text = std::get<std::string>(arg);
        // For strings, precision is a maximum length in bytes.
        if (prec >= 0 && static_cast<int>(text.size()) > prec) text.resize(static_cast<size_t>(prec));
        break;
      }
      default:
        fail(format, specStart, std::string("unknown type '") + type + "'");
    }
    // Width is a minimum only; longer text is never cut.
    if (width > static_cast<int>(text.size())) {
      const size_t pad = static_cast<size_t>(width) - text.size();
      if (left)
        text.append(pad, ' ');
      else
        text.insert(0, pad, ' ');
    }
    out += text;
  }
  return out;
}

}  // namespace zk
