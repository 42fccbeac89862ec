/*
 * Fixed-point formatting: std::to_chars writes the digits without regard to any process locale,
 * and the one '.' it produces is then swapped for the caller's separator, which may be several
 * bytes.
 */
#include "core/locale_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zk {

std::string formatFixed(double value, int precision, const NumberLocale& locale, int width) {
  std::string out;
  if (std::isnan(value)) {
    out = "NAN";
  } else if (std::isinf(value)) {
    out = value < 0 ? "-INF" : "INF";
  } else {
    precision = std::clamp(precision, 0, 17);
    char buf[400];
    // to_chars never consults the C locale, so "." is always what it writes.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    out.assign(buf, res.ptr);
    const auto dot = out.find('.');
    if (dot != std::string::npos) out.replace(dot, 1, locale.decimalSeparator);
  }
  // Padding counts bytes, so a multi-byte separator uses up more of width.
  if (width > 0 && static_cast<int>(out.size()) < width) out.insert(0, static_cast<size_t>(width) - out.size(), ' ');
  return out;
}

}  // namespace zk
