/*
 * Tests DelphiFormat, which formats a span of FormatArg integers, doubles and strings. It covers
 * width, precision, left alignment, an explicit argument index written "N:", "*" taking width or
 * precision from the arguments and the decimal separator as a parameter. Malformed formats and
 * mismatched argument types throw invalid_argument.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/delphi_format.h"

using zk::DelphiFormat;
using zk::FormatArg;

namespace {

struct Case {
  const char* format;
  std::vector<FormatArg> args;
  const char* expected;
};

TEST(DelphiFormat, Specifiers) {
  // %u reads -1 as 4294967295, a 32-bit unsigned value. %e keeps fifteen significant digits and a
  // three-digit exponent, and %n adds thousands separators with two decimals. After an indexed
  // specifier, later plain ones take the next argument: "%1:s %s %0:s" prints b, c, a.
  const Case cases[] = {
      {"%d", {int64_t{42}}, "42"},
      {"%5d|%-5d|", {int64_t{42}, int64_t{-7}}, "   42|-7   |"},
      {"%.3d", {int64_t{-7}}, "-007"},
      {"%0:.d%1:.d'", {int64_t{48}, int64_t{7}}, "487'"},
      {"%x %.4x", {int64_t{255}, int64_t{0x1d}}, "FF 001D"},
      {"%u", {int64_t{-1}}, "4294967295"},
      {"%4:.6f %3:s", {int64_t{0}, int64_t{0}, int64_t{0}, std::string("N"), 48.1173}, "48.117300 N"},
      {"%f|%.0f|%.1f", {2.0 / 3, 2.5, -0.25}, "0.67|2|-0.2"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {-0.000123}, "-1.23E-004"},
      {"%g|%g|%g", {0.5, 100.0, 1e20}, "0.5|100|1E+20"},
      {"%s|%.2s|%-4s|%4s", {std::string("abc"), std::string("abc"), std::string("ab"), std::string("ab")},
       "abc|ab|ab  |  ab"},
      {"100%% %s", {std::string("x")}, "100% x"},
      {"%*d|%.*f", {int64_t{4}, int64_t{3}, int64_t{2}, 1.0}, "   3|1.00"},
      {"%1:s %s %0:s", {std::string("a"), std::string("b"), std::string("c")}, "b c a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DelphiFormat(c.format, std::span<const FormatArg>(c.args)), c.expected) << c.format;
}

TEST(DelphiFormat, DecimalSeparatorIsAParameter) {
  EXPECT_EQ(DelphiFormat("%.2f", {1.5}, ','), "1,50");
}

TEST(DelphiFormat, BadFormatsThrowInsteadOfReadingPastTheArguments) {
  const char* bad[] = {"%d %d", "%s", "%q", "%", "%5:d", "%.2"};
  // The failures in turn: a second %d with one argument, %s given an integer, an unknown letter, a
  // trailing %, index 5 beyond the list, and precision with no letter. %f given an integer also
  // throws.
  for (const char* f : bad) EXPECT_THROW(DelphiFormat(f, {int64_t{1}}), std::invalid_argument) << f;
  EXPECT_THROW(DelphiFormat("%f", {int64_t{1}}), std::invalid_argument);
}

}  // namespace
