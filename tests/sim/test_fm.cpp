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
  RfParams neg;
  neg.carrierAmplitude = -1.0;
  EXPECT_THROW(FmModulator(neg, kFs, 1), std::invalid_argument);
}

}  // namespace
}  // namespace zk::sim
