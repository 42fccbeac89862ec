#include <gtest/gtest.h>

#include "sim/fm_modulator.h"
#include "signal_checks.h"

namespace zk::sim {
namespace {

using namespace zk::sim::test;
constexpr uint32_t kFs = 650000;

// Instantaneous frequency in Hz between samples n and n + 1.
std::vector<double> instantaneousHz(const std::vector<int16_t>& i, const std::vector<int16_t>& q) {
  std::vector<double> f(i.size() - 1);
  for (size_t n = 0; n + 1 < i.size(); ++n) {
    const std::complex<double> a(i[n], q[n]), b(i[n + 1], q[n + 1]);
    f[n] = std::arg(b * std::conj(a)) * kFs / (2 * kPi);
  }
  return f;
}

TEST(FmModulator, InstantaneousFrequencyFollowsTheMultiplex) {
  struct Case {
    double mpx;
    double offsetHz;
    double expectHz;
  };
  const Case cases[] = {{1.0, 0.0, 75000.0}, {-1.0, 0.0, -75000.0}, {-0.5, 0.0, -37500.0},
                        {0.0, 10000.0, 10000.0}, {1.0, -20000.0, 55000.0}};
  for (const Case& c : cases) {
    RfParams rf;
    rf.carrierOffsetHz = c.offsetHz;
    FmModulator fm(rf, kFs, 1);
    std::vector<double> mpx(6500, c.mpx);
    std::vector<int16_t> i(6500), q(6500);
    fm.modulate(mpx.data(), mpx.size(), i.data(), q.data());
    const auto f = instantaneousHz(i, q);
    double lo = 1e9, hi = -1e9;
    for (double v : f) lo = std::min(lo, v), hi = std::max(hi, v);
    // Every sample within 0.5 % of 75 kHz of the target (int16 rounding only).
    EXPECT_NEAR(lo, c.expectHz, 375.0) << c.mpx;
    EXPECT_NEAR(hi, c.expectHz, 375.0) << c.mpx;
  }
  // A 1 kHz sine at MPX 1.0 swings +-75 kHz.
  FmModulator fm(RfParams{}, kFs, 1);
  std::vector<double> mpx(65000);
  for (size_t n = 0; n < mpx.size(); ++n) mpx[n] = std::sin(2 * kPi * 1000.0 * double(n) / kFs);
  std::vector<int16_t> i(mpx.size()), q(mpx.size());
  fm.modulate(mpx.data(), mpx.size(), i.data(), q.data());
  const auto f = instantaneousHz(i, q);
  EXPECT_NEAR(*std::max_element(f.begin(), f.end()), 75000.0, 375.0);
  EXPECT_NEAR(*std::min_element(f.begin(), f.end()), -75000.0, 375.0);
}

TEST(FmModulator, CarrierPhaseIsTheExactSumOfTheSteps) {
  // The phase of sample j is the sum of the steps before it, wrapped into
  // one turn: the modulator's output against std::polar of that sum.
  RfParams rf;
  rf.carrierOffsetHz = 12345.0;
  FmModulator fm(rf, kFs, 1);
  std::vector<double> mpx(65000);
  for (size_t n = 0; n < mpx.size(); ++n)
    mpx[n] = 1.8 * std::sin(2 * kPi * 3100.0 * double(n) / kFs) + 0.3 * std::sin(0.37 * double(n));
  std::vector<std::complex<double>> out(mpx.size());
  fm.modulate(mpx.data(), mpx.size(), out.data());
  const double k = 2 * kPi * rf.deviationHz / kFs, off = 2 * kPi * rf.carrierOffsetHz / kFs;
  double phase = 0.0, worst = 0.0;
  for (size_t n = 0; n < mpx.size(); ++n) {
    worst = std::max(worst, std::abs(out[n] - std::polar(rf.carrierAmplitude, phase)));
    phase = std::remainder(phase + k * mpx[n] + off, 2 * kPi);
  }
  EXPECT_LT(worst, 1e-8 * rf.carrierAmplitude);
}

TEST(SimRandom, NormalDeviatesHaveTheNormalDistribution) {
  SimRandom r(2024);
  const int n = 2000000;
  // Fractions beyond 0.5, 1, 2, 3 and 4 standard deviations (either side).
  const double edges[] = {0.5, 1.0, 2.0, 3.0, 4.0};
  double beyond[5] = {};
  double sum = 0.0, sum2 = 0.0, sum4 = 0.0;
  for (int i = 0; i < n; ++i) {
    const double x = r.gaussian();
    sum += x, sum2 += x * x, sum4 += x * x * x * x;
    for (int e = 0; e < 5; ++e) beyond[e] += std::fabs(x) > edges[e];
  }
  EXPECT_NEAR(sum / n, 0.0, 0.003);
  EXPECT_NEAR(sum2 / n, 1.0, 0.005);
  EXPECT_NEAR(sum4 / n, 3.0, 0.03);  // the fourth moment of a normal
  for (int e = 0; e < 5; ++e) {
    const double expect = std::erfc(edges[e] / std::sqrt(2.0));
    // Five standard errors of a binomial count.
    EXPECT_NEAR(beyond[e] / n, expect, 5.0 * std::sqrt(expect * (1 - expect) / n) + 1e-6) << edges[e];
  }
  // Each seed gives its own sequence, and the same seed the same one.
  SimRandom a(7), b(7), c(8);
  int same = 0;
  for (int i = 0; i < 100; ++i) {
    const double x = a.gaussian();
    EXPECT_EQ(x, b.gaussian());
    same += x == c.gaussian();
  }
  EXPECT_LT(same, 5);
}

TEST(FmModulator, NoiseGivesTheRequestedSnr) {
  for (double snr : {0.0, 10.0, 20.0, 30.0, 50.0}) {
    RfParams rf;
    rf.snrDb = snr;
    FmModulator fm(rf, kFs, 99);
    std::vector<double> mpx(130000, 0.0);  // unmodulated: the clean signal is (A, 0)
    std::vector<int16_t> i(mpx.size()), q(mpx.size());
    fm.modulate(mpx.data(), mpx.size(), i.data(), q.data());
    double noise = 0.0;
    for (size_t n = 0; n < i.size(); ++n) noise += std::norm(std::complex<double>(i[n] - rf.carrierAmplitude, q[n]));
    noise /= double(i.size());
    EXPECT_NEAR(10 * std::log10(rf.carrierAmplitude * rf.carrierAmplitude / noise), snr, 0.5) << snr;
  }
}

TEST(FmModulator, EchoAddsADelayedScaledCopyOfTheDirectPath) {
  RfParams direct;
  direct.carrierOffsetHz = 3000.0;
  RfParams two = direct;
  two.echo = true;
  two.echoDelayUs = 20.0;  // 13 samples at 650 kHz
  two.echoGainDb = -6.0;
  two.echoPhaseRad = 1.0;
  FmModulator a(direct, kFs, 5), b(two, kFs, 5);
  ASSERT_EQ(b.echoDelaySamples(), 13u);
  std::vector<double> mpx(20000);
  for (size_t n = 0; n < mpx.size(); ++n) mpx[n] = 0.7 * std::sin(2 * kPi * 2500.0 * double(n) / kFs);
  std::vector<std::complex<double>> x(mpx.size()), y(mpx.size());
  // Two halves for the echo path: its delay line must carry over.
  a.modulate(mpx.data(), mpx.size(), x.data());
  b.modulate(mpx.data(), 7, y.data());
  b.modulate(mpx.data() + 7, mpx.size() - 7, y.data() + 7);
  const std::complex<double> g = std::polar(std::pow(10.0, -6.0 / 20.0), 1.0);
  for (size_t n = 0; n < x.size(); ++n) {
    const std::complex<double> expect = x[n] + (n >= 13 ? g * x[n - 13] : 0.0);
    ASSERT_LT(std::abs(y[n] - expect), 1e-6) << n;
  }
}

TEST(FmModulator, OutputClipsInsteadOfWrapping) {
  RfParams rf;
  rf.carrierAmplitude = 50000.0;
  FmModulator fm(rf, kFs, 1);
  std::vector<double> mpx(650, 0.0);
  std::vector<int16_t> i(650), q(650);
  fm.modulate(mpx.data(), mpx.size(), i.data(), q.data());
  EXPECT_EQ(i[0], 32767);
  EXPECT_EQ(q[0], 0);
  // A carrier turning a quarter turn a sample clips on both sides of both
  // components; a NaN in the multiplex silences the output from there on
  // (the sample after its step) instead of reaching the integer conversion.
  FmModulator turning(rf, kFs, 1);
  const double quarter = kFs / (4.0 * rf.deviationHz);  // MPX for a quarter turn per sample
  std::vector<double> steps(9, quarter);
  steps[6] = std::numeric_limits<double>::quiet_NaN();
  std::vector<int16_t> ti(9), tq(9);
  turning.modulate(steps.data(), steps.size(), ti.data(), tq.data());
  const std::vector<int16_t> wantI{32767, 0, -32768, 0, 32767, 0, -32768, 0, 0};
  const std::vector<int16_t> wantQ{0, 32767, 0, -32768, 0, 32767, 0, 0, 0};
  EXPECT_EQ(ti, wantI);
  EXPECT_EQ(tq, wantQ);
  RfParams neg;
  neg.carrierAmplitude = -1.0;
  EXPECT_THROW(FmModulator(neg, kFs, 1), std::invalid_argument);
}

}  // namespace
}  // namespace zk::sim
