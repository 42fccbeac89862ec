#include <gtest/gtest.h>

#include <complex>

#include "sim/rds_modulator.h"
#include "signal_checks.h"

namespace zk::sim {
namespace {

using test::kPi;

// Spectrum of one shaped biphase symbol at u = f x td. The transmitter
// filters the impulse pair +d(t - td/4) - d(t - 3td/4) with
// H_T(u) = sqrt(cos(pi u / 4)) for u < 2 (the transmitter's half of the
// cosine-shaped data-channel response), so |S(u)| = 2 H_T(u) |sin(pi u / 2)|.
double expectedMagnitude(double u) {
  const double h = u < 2.0 ? std::sqrt(std::cos(kPi * u / 4.0)) : 0.0;
  return 2.0 * h * std::fabs(std::sin(kPi * u / 2.0));
}

std::complex<double> measuredSpectrum(double u) {
  const RdsSymbolShape& s = RdsSymbolShape::instance();
  const int perBit = 256;
  std::complex<double> acc = 0.0;
  for (int i = -RdsSymbolShape::kSpan * perBit; i <= (RdsSymbolShape::kSpan + 1) * perBit; ++i) {
    const double tau = double(i) / perBit;
    acc += s(tau) * std::polar(1.0, -2.0 * kPi * u * tau);
  }
  return acc / double(perBit);
}

TEST(RdsSymbolShape, SpectrumIsTheBiphaseCosineShape) {
  const double peak = expectedMagnitude(1.0);
  for (double u = 0.0; u <= 4.0; u += 0.1) {
    EXPECT_NEAR(std::abs(measuredSpectrum(u)), expectedMagnitude(u), 0.005 * peak) << "u = " << u;
  }
  // Nothing at the subcarrier itself and nothing beyond 2 / td.
  EXPECT_LT(std::abs(measuredSpectrum(0.0)), 1e-3 * peak);
  EXPECT_LT(std::abs(measuredSpectrum(2.5)), 0.01 * peak);
}

TEST(RdsSymbolShape, SymbolIsOddAboutTheMiddleOfTheBit) {
  // The first half-bit is the mirror image of the second with the sign
  // flipped: s(1/2 + x) = -s(1/2 - x).
  const RdsSymbolShape& s = RdsSymbolShape::instance();
  for (double x = 0.0; x < RdsSymbolShape::kSpan; x += 0.037) EXPECT_NEAR(s(0.5 + x), -s(0.5 - x), 1e-9) << x;
  EXPECT_GT(s(0.25), 0.0);
  EXPECT_EQ(s(RdsSymbolShape::kSpan + 1.5), 0.0);
  EXPECT_EQ(s(-RdsSymbolShape::kSpan - 0.5), 0.0);
}

}  // namespace
}  // namespace zk::sim
