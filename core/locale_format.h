#pragma once
// Number formatting that depends on the user's notation. Every text that shows
// a number with a fractional part goes through here, with the locale passed in
// by the caller (the settings own it), so no code reads a process-wide locale.
#include <string>
#include <string_view>

#include "core/datetime.h"

namespace zk {

struct NumberLocale {
  // What separates the integer part from the fraction ("." or "," usually;
  // may be more than one byte of UTF-8).
  std::string decimalSeparator = ".";

  static NumberLocale c() { return NumberLocale{}; }
  static NumberLocale from(const FormatSettings& fs) { return NumberLocale{std::string(1, fs.decimalSeparator)}; }
};

// Fixed-point formatting with the same result as printf("%<width>.<precision>f")
// in the C locale, but with the locale's decimal separator. width pads with
// leading blanks up to width bytes; precision is clamped to 0..17. NaN gives
// "NAN" and infinities "INF" / "-INF".
std::string formatFixed(double value, int precision, const NumberLocale& locale, int width = 0);

}  // namespace zk
