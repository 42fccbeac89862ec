/*
 * Checks that formatFixed writes a value with a set number of fraction digits, padded to a width,
 * using the locale's decimal separator. It must match snprintf for finite values. It also checks
 * that NumberLocale::from takes the separator from FormatSettings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/locale_format.h"

namespace zk {
namespace {

TEST(LocaleFormat, FixedPointLikePrintfWithTheLocaleSeparator) {
  const NumberLocale dot{"."}, comma{","}, arabic{"\xD9\xAB"};
  struct Case {
    double v;
    int precision, width;
    const NumberLocale* loc;
    std::string expected;
  };
  const Case cases[] = {
      {87.6, 1, 3, &dot, "87.6"},
      {107.9, 1, 3, &comma, "107,9"},
      {5.25, 1, 5, &dot, "  5.2"},   // round half to even on the binary value, as printf
      {-0.04, 1, 0, &comma, "-0,0"},
      {3.0, 0, 3, &comma, "  3"},     // no fraction, no separator
      {1.5, 2, 0, &arabic, "1\xD9\xAB" "50"},
      {NAN, 1, 5, &dot, "  NAN"},
      {-INFINITY, 1, 0, &dot, "-INF"},
  };
  for (const Case& c : cases) {
    char ref[64];
    EXPECT_EQ(formatFixed(c.v, c.precision, *c.loc, c.width), c.expected) << c.v;
    // Only finite values with the dot separator are compared with snprintf, because printf writes
    // non-finite values as lowercase nan and inf rather than the uppercase strings expected here.
    if (std::isfinite(c.v) && c.loc == &dot) {
      std::snprintf(ref, sizeof ref, "%*.*f", c.width, c.precision, c.v);
      EXPECT_EQ(formatFixed(c.v, c.precision, *c.loc, c.width), ref);
    }
  }
}

TEST(LocaleFormat, SeparatorFromTheUsersFormatSettings) {
  FormatSettings fs = FormatSettings::english();
  fs.decimalSeparator = ',';
  // Changing only decimalSeparator from the english defaults turns 98.5 into 98,5.
  EXPECT_EQ(formatFixed(98.5, 1, NumberLocale::from(fs), 3), "98,5");
  EXPECT_EQ(formatFixed(98.5, 1, NumberLocale::from(FormatSettings::english()), 3), "98.5");
}

}  // namespace
}  // namespace zk
