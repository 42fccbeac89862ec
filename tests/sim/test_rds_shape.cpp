#include <gtest/gtest.h>

#include <complex>

#include "sim/rds_modulator.h"
#include "sim/station.h"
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

// The baseband as the sum of shaped symbols, evaluated straight from the
// definition: symbol j starts at j / 1187.5 s and is weighted by the shape at
// the time since then, in bits.
double directBaseband(RdsSymbolStream& symbols, int64_t n, uint32_t fs) {
  const RdsSymbolShape& s = RdsSymbolShape::instance();
  const double bits = double(n) * 1187.5 / fs;
  double v = 0.0;
  for (int64_t j = static_cast<int64_t>(bits) - RdsSymbolShape::kSpan - 1;
       j <= static_cast<int64_t>(bits) + RdsSymbolShape::kSpan + 1; ++j)
    if (j >= 0) v += symbols.symbol(j) * s(bits - double(j));
  return v / s.peak();
}

TEST(RdsBaseband, EveryRateGivesTheShapedSymbolSumInAnyBlocks) {
  StationParams st;
  st.rt = "RADIOTEXT FOR THE BASEBAND TEST";
  // The receiver's two rates and one whose sample positions within the
  // bits never repeat in the test's time.
  for (uint32_t fs : {650000u, 192000u, 48001u}) {
    RdsBaseband bb(RdsGroupEncoder(st), fs);
    RdsSymbolStream ref((RdsGroupEncoder(st)));
    const size_t total = fs / 5;  // 0.2 s, well over one cycle of positions
    std::vector<double> got(total);
    // Uneven blocks: the bit position carries over from block to block.
    for (size_t at = 0, step = 1; at < total; at += step, step = step * 3 % 997 + 1)
      bb.fill(static_cast<int64_t>(at), std::min(step, total - at), got.data() + at);
    double worst = 0.0;
    for (size_t n = 0; n < total; n += 7)
      worst = std::max(worst, std::fabs(got[n] - directBaseband(ref, static_cast<int64_t>(n), fs)));
    EXPECT_LT(worst, 1e-4) << fs;
    EXPECT_DOUBLE_EQ(bb.at(static_cast<int64_t>(total - 1)), got[total - 1]) << fs;
  }
}

}  // namespace
}  // namespace zk::sim
