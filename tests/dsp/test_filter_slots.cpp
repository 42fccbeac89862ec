// The built-in filter designs against their figures, and the FIR slot mechanics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "dsp/audio_decoder.h"
#include "dsp/fir.h"
#include "dsp_test_util.h"

namespace zk {
namespace {

using dsptest::dbOf;
using dsptest::response;

// pass, minus3 and minus60 are the frequencies described below. dcGain is the expected sum of the
// taps.
struct LowPassCase {
  const char* name;
  TIFBandwidth bw;  // the setting that loads the slot
  TFirPar slot;
  int taps;
  double fs, pass, minus3, minus60, dcGain;
};

// Frequencies where the response is within 0.1 dB of its peak / -3 dB / -60 dB.
const LowPassCase kLowPasses[] = {
    {"IF 100", ifbw100, fpI, 65, 650000, 94750, 107250, 133000, 0.9636},
    {"IF 200", ifbw200, fpQ, 65, 650000, 198750, 211250, 237000, 0.9637},
    {"MPX decimation 1", ifbwWide, fpMPXDec1, 61, 650000, 86750, 107000, 148500, 1.0},
    {"MPX decimation 2", ifbwWide, fpMPXDec2, 61, 325000, 62600, 68750, 80750, 1.0006},
    {"L+R", ifbwWide, fpLPF15, 451, 162500, 14760, 15300, 16410, 1.0},
    {"L-R", ifbwWide, fpLPF15_1, 451, 162500, 14760, 15300, 16410, 1.0},
};

// Sweeps 4001 points from 0 to fs/2 and finds the peak in dB. Relative to that peak, it checks
// ripple up to pass, attenuation from minus60 on, the first -3 dB point within 5 %, and the tap
// sum against both dcGain and the slot's CoeffSum.
TEST(FilterDesigns, LowPassesMeetTheirFigures) {
  for (const auto& c : kLowPasses) {
    SCOPED_TRACE(c.name);
    TAudioDecoder e;
    // The IF settings decide what fpI and fpQ hold. The other slots are tested under the default
    // wide setting.
    e.setIFBW(c.bw);
    const auto h = e.GetCoeffs(c.slot);
    ASSERT_EQ(static_cast<int>(h.size()), c.taps);
    double peak = -1e9, passMin = 1e9, stopMax = -1e9, cross = -1;
    const int steps = 4000;
    for (int i = 0; i <= steps; ++i) {
      // At fs 650000 the step is 325000 / 4000 = 81.25 Hz.
      const double f = c.fs / 2 * i / steps;
      peak = std::max(peak, dbOf(response(h, f, c.fs)));
    }
    for (int i = 0; i <= steps; ++i) {
      const double f = c.fs / 2 * i / steps;
      const double a = dbOf(response(h, f, c.fs)) - peak;
      if (f <= c.pass) passMin = std::min(passMin, a);
      if (f >= c.minus60) stopMax = std::max(stopMax, a);
      // cross stays -1 until the response first falls 3 dB below the peak.
      if (cross < 0 && a < -3) cross = f;
    }
    EXPECT_GE(passMin, -0.1);
    EXPECT_LE(stopMax, -60.0);
    EXPECT_NEAR(cross, c.minus3, 0.05 * c.minus3);
    double sum = 0;
    for (float v : h) sum += v;
    // The sum of the taps equals the gain at 0 Hz.
    EXPECT_NEAR(sum, c.dcGain, 2e-4);
    EXPECT_NEAR(e.slot(c.slot).CoeffSum, c.dcGain, 2e-4);
  }
}

// The IF filters are a symmetric 64-tap core plus a zero 65th tap, and every tap times 16384 is a
// whole number.
TEST(FilterDesigns, IfFiltersAreMultiplesOfTwoToTheMinus14WithTrailingZero) {
  for (TIFBandwidth bw : {ifbw100, ifbw200}) {
    TAudioDecoder e;
    e.setIFBW(bw);
    const auto h = e.GetCoeffs(fpI);
    ASSERT_EQ(h.size(), 65u);
    EXPECT_EQ(h[64], 0.0f);
    for (size_t i = 0; i < 64; ++i) {
      EXPECT_EQ(h[i], h[63 - i]) << i;  // symmetric 64-tap core
      const double scaled = h[i] * 16384.0;
      EXPECT_EQ(scaled, std::round(scaled)) << i;
    }
  }
}

// lo and hi bound the passband, lo3 and hi3 are the -3 dB points, and lo60 and hi60 are the
// stopband edges.
struct BandPassCase {
  const char* name;
  TFirPar slot;
  int taps;
  double lo, hi, lo3, hi3, lo60, hi60;
};

const BandPassCase kBandPasses[] = {
    {"L-R sidebands", fpBPF2353, 451, 23075, 52900, 22475, 53525, 21200, 54800},
    {"RDS band", fpBPF57, 223, 55850, 58150, 54860, 59140, 52820, 61190},
    {"pilot", fpBPF19, 551, 18940, 19060, 18675, 19325, 17705, 20290},
    {"pilot shifted", fpBPF19H, 551, 18940, 19060, 18675, 19325, 17705, 20290},
};

// The reference is the response at the band centre, not the maximum of the sweep, which runs in 5
// Hz steps.
TEST(FilterDesigns, BandPassesMeetTheirFigures) {
  TAudioDecoder e;
  const double fs = 162500;
  for (const auto& c : kBandPasses) {
    SCOPED_TRACE(c.name);
    const auto h = e.GetCoeffs(c.slot);
    ASSERT_EQ(static_cast<int>(h.size()), c.taps);
    const double centre = (c.lo + c.hi) / 2;
    const double peak = dbOf(response(h, centre, fs));
    double passMin = 1e9, stopMax = -1e9, lo3 = -1, hi3 = -1;
    for (double f = 0; f <= fs / 2; f += 5) {
      const double a = dbOf(response(h, f, fs)) - peak;
      if (f >= c.lo && f <= c.hi) passMin = std::min(passMin, a);
      if (f <= c.lo60 || f >= c.hi60) stopMax = std::max(stopMax, a);
      // lo3 is the first frequency within 3 dB of the centre and hi3 the last.
      if (a >= -3) {
        if (lo3 < 0) lo3 = f;
        hi3 = f;
      }
    }
    EXPECT_GE(passMin, -0.1);
    EXPECT_LE(stopMax, -60.0);
    EXPECT_NEAR(lo3, c.lo3, 0.05 * c.lo3);
    EXPECT_NEAR(hi3, c.hi3, 0.05 * c.hi3);
  }
  // The pilot filter passes 19 kHz at unit gain.
  EXPECT_NEAR(std::abs(response(e.GetCoeffs(fpBPF19), 19000, fs)), 1.0, 1e-4);
}

// The plain pilot filter is even and the shifted one odd, with the same length. Across 18.7 to
// 19.3 kHz their responses differ by -90 degrees in phase and by at most 0.05 dB in level.
TEST(FilterDesigns, PilotPairIsSymmetricAntisymmetricAndNinetyDegreesApart) {
  TAudioDecoder e;
  const auto a = e.GetCoeffs(fpBPF19);
  const auto b = e.GetCoeffs(fpBPF19H);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_FLOAT_EQ(a[i], a[a.size() - 1 - i]);
    EXPECT_FLOAT_EQ(b[i], -b[b.size() - 1 - i]);
  }
  for (double f = 18700; f <= 19300; f += 25) {
    const auto ha = response(a, f, 162500), hb = response(b, f, 162500);
    const double deg = std::arg(hb / ha) * 180 / dsptest::kPi;
    EXPECT_NEAR(deg, -90.0, 0.5) << f;  // the shifted copy lags
    EXPECT_NEAR(dbOf(hb), dbOf(ha), 0.05) << f;
  }
}

struct RdsCase {
  const char* name;
  TFirPar slot;
  int taps;
  double fs, dc, minus3;
  std::vector<std::pair<double, double>> atMost;  // above this frequency, at most this many dB
};

TEST(FilterDesigns, RdsFiltersMeetTheirFigures) {
  // The matched filter runs at 12500 Hz, which is 162500 / 13, and has a DC gain of 2.2329 rather
  // than 1.
  const RdsCase cases[] = {
      {"RDS low-pass", fpRDSdecfI, 43, 162500, 1.0, 3800, {{10800, -40}}},
      // Everything that would fold onto the RDS band after decimation by 13.
      {"RDS decimation", fpRDSdecf1625Q, 63, 162500, 1.0, 4600, {{10100, -60}}},
      {"RDS matched", fpRDSrrcI, 31, 12500, 2.2329, 1250, {{2330, -20}, {2550, -40}}},
  };
  TAudioDecoder e;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto h = e.GetCoeffs(c.slot);
    ASSERT_EQ(static_cast<int>(h.size()), c.taps);
    const double dc = dbOf(response(h, 0, c.fs));
    EXPECT_NEAR(std::abs(response(h, 0, c.fs)), c.dc, 1e-4);
    double cross = -1;
    // Steps in 2 Hz and stops at the first -3 dB crossing.
    for (double f = 0; f <= c.fs / 2 && cross < 0; f += 2)
      if (dbOf(response(h, f, c.fs)) - dc < -3) cross = f;
    EXPECT_NEAR(cross, c.minus3, 0.05 * c.minus3);
    for (const auto& [from, level] : c.atMost)
      for (double f = from; f <= c.fs / 2; f += 10) ASSERT_LE(dbOf(response(h, f, c.fs)) - dc, level) << f;
  }
}

TEST(FilterDesigns, EqualisersFollowTheirCurves) {
  struct Point {
    double f, db;
  };
  // ifbw100 lifts the upper band by up to 0.8 dB; ifbw200 lifts it slightly, then cuts 0.14 dB
  // above 60 kHz.
  const std::pair<TIFBandwidth, std::vector<Point>> cases[] = {
      {ifbw100,
       {{0, 0},
        {10000, 0.1},
        {19000, 0.27},
        {38000, 0.33},
        {50000, 0.38},
        {57000, 0.77},
        {60000, 0.8},
        {75000, 0.8}}},
      {ifbw200, {{0, 0}, {38000, 0.06}, {50000, 0.11}, {57000, 0.0}, {60000, -0.14}, {75000, -0.14}}},
  };
  for (const auto& [bw, points] : cases) {
    TAudioDecoder e;
    e.setIFBW(bw);
    const auto h = e.GetCoeffs(fpIQCompensate);
    ASSERT_EQ(h.size(), 141u);
    for (const auto& p : points) EXPECT_NEAR(dbOf(response(h, p.f, 162500)), p.db, 0.03) << bw << " " << p.f;
  }
}

// With the default taps (551 pilot, 451 L-R) the figures match (551 - 451) / 2 = 50 and (551 - 1)
// / 2 = 275. After 601 taps go into fpBPF2353 they match (551 - 601) / 2 = -25 and (601 - 1) / 2 =
// 300.
TEST(FirSlots, AlignmentDelaysFollowTheTapCounts) {
  TAudioDecoder e;
  EXPECT_EQ(e.Delay2353(), 50);
  EXPECT_EQ(e.Delay15(), 275);
  EXPECT_EQ(e.Delay1957(), 275);
  // The low-pass does not take part; the band-passes do.
  EXPECT_TRUE(e.SetCoeffs(fpLPF15, std::vector<float>(101, 0.01f)));
  EXPECT_EQ(e.Delay15(), 275);
  EXPECT_TRUE(e.SetCoeffs(fpBPF2353, std::vector<float>(601, 0.0f)));
  EXPECT_EQ(e.Delay2353(), -25);
  EXPECT_EQ(e.Delay15(), 300);
}

// Refused sets leave both the taps and the derived delays as they were.
TEST(FirSlots, SetCoeffsRefusesAnEmptySetAndKeepsTheSlot) {
  TAudioDecoder e;
  const auto before = e.GetCoeffs(fpBPF19);
  EXPECT_FALSE(e.SetCoeffs(fpBPF19, std::vector<float>{}));
  // fpDummy refuses even a non-empty set.
  EXPECT_FALSE(e.SetCoeffs(fpDummy, std::vector<float>{1.0f}));
  EXPECT_EQ(e.GetCoeffs(fpBPF19), before);
  EXPECT_EQ(e.Delay2353(), 50);
}

// Five taps are padded with zeros to P = 8. DelaySize is two padded lengths of 4-byte floats: 2 *
// 8 * 4 = 64. CoeffSum: 0.5 + 0.25 + 0.125 + 1 - 0.5 = 1.375. GetCoeffs returns only the N real
// taps.
TEST(FirSlots, SlotLayoutIsPaddedAndSummed) {
  TAudioDecoder e;
  const std::vector<float> c{0.5f, 0.25f, 0.125f, 1.0f, -0.5f};
  ASSERT_TRUE(e.SetCoeffs(fpCompensate, c));
  const TFirSlot& s = e.slot(fpCompensate);
  EXPECT_EQ(s.N, 5);
  EXPECT_EQ(s.P, 8);
  EXPECT_EQ(s.DelaySize, 2 * 8 * 4);
  EXPECT_FLOAT_EQ(s.CoeffSum, 1.375f);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(s.Coeffs) % 16, 0u);
  for (int k = 5; k < 8; ++k) EXPECT_EQ(s.Coeffs[k], 0.0f);
  EXPECT_EQ(e.GetCoeffs(fpCompensate), c);
}

// Runs one filter through the engine's FIR primitive over a few blocks.
std::vector<float> runFir(TAudioDecoder& e, TFirPar fp, const std::vector<float>& x,
                          const std::vector<int>& blocks) {
  // Splits x into the given block lengths, which must not sum past x. Each block is fed through
  // dbFIR15 into dbFIR57 and the outputs are joined. The slot keeps its history between calls, so
  // any split should give the same result.
  std::vector<float> out;
  size_t pos = 0;
  for (int len : blocks) {
    std::vector<float> part(x.begin() + static_cast<long>(pos),
                            x.begin() + static_cast<long>(pos + static_cast<size_t>(len)));
    pos += static_cast<size_t>(len);
    dsptest::setSamples(*e.GetBuffer(dbFIR15), part);
    e.SetBuffers(dbFIR15, dbDummy, dbFIR57);
    e.FIR(fp);
    const auto y = dsptest::samplesOf(*e.GetBuffer(dbFIR57));
    out.insert(out.end(), y.begin(), y.end());
  }
  return out;
}

// Block lengths 100, 7 and 193 against 223 taps make the response cross block boundaries. The
// output must be exactly the taps, then zeros.
TEST(FirSlots, ImpulseGivesCoefficientsAndPassThroughIsIdentity) {
  for (bool sse : {false, true}) {
    SCOPED_TRACE(sse ? "vector" : "scalar");
    TAudioDecoder e;
    e.setUseSSE(sse);
    const auto c = e.GetCoeffs(fpBPF57);
    std::vector<float> impulse(300, 0.0f);
    impulse[0] = 1.0f;
    const auto y = runFir(e, fpBPF57, impulse, {100, 7, 193});
    for (size_t i = 0; i < c.size(); ++i) ASSERT_EQ(y[i], c[i]) << i;
    for (size_t i = c.size(); i < y.size(); ++i) ASSERT_EQ(y[i], 0.0f) << i;
    // FIR stamps the output with the slot's CoeffSum and marks its statistics as done.
    EXPECT_FLOAT_EQ(e.GetBuffer(dbFIR57)->FIRGain, e.slot(fpBPF57).CoeffSum);
    EXPECT_TRUE(e.GetBuffer(dbFIR57)->MMADone);

    const auto x = dsptest::tone(500, 1234, 162500, 0.7);
    // At construction fpCompensate passes samples through unchanged, bit for bit.
    EXPECT_EQ(runFir(e, fpCompensate, x, {250, 250}), x);
  }
}

// Both splits sum to 4000 but break at different points. Each slot must give the same output
// within 1e-6 on the scalar and vector paths.
TEST(FirSlots, ScalarAndVectorAgreeAcrossSlotSizes) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> x(4000);
  for (auto& v : x) v = u(rng);
  for (TFirPar fp : {fpI, fpMPXDec1, fpIQCompensate, fpBPF57, fpLPF15, fpBPF19, fpBPF19H, fpRDSrrcI}) {
    TAudioDecoder scalar, vec;
    // ifbw100 so that fpI holds the 65-tap IF filter.
    scalar.setIFBW(ifbw100);
    vec.setIFBW(ifbw100);
    scalar.setUseSSE(false);
    vec.setUseSSE(true);
    const auto a = runFir(scalar, fp, x, {1625, 1, 374, 2000});
    const auto b = runFir(vec, fp, x, {1000, 3000});
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_NEAR(a[i], b[i], 1e-6) << "slot " << int(fp) << " sample " << i;

    // The SSE2 routine, which machines without AVX2 use, on the same input.
    TFirSlot s;
    const auto c = scalar.GetCoeffs(fp);
    ASSERT_TRUE(firSetCoeffs(s, c.data(), static_cast<int32_t>(c.size())));
    std::vector<float> y(x.size());
    float mn = 1e30f, mx = -1e30f;
    // A false return means the SSE2 routine was not used, and that check is skipped. mn and mx
    // collect across both calls.
    if (firVectorSse2(s, x.data(), y.data(), 1500, mn, mx)) {
      // The second call picks up the slot's history at sample 1500.
      ASSERT_TRUE(firVectorSse2(s, x.data() + 1500, y.data() + 1500, 2500, mn, mx));
      for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], y[i], 1e-6) << "sse2 slot " << int(fp) << " sample " << i;
      EXPECT_EQ(mn, *std::min_element(y.begin(), y.end()));
      EXPECT_EQ(mx, *std::max_element(y.begin(), y.end()));
    }
    firFree(s);
  }
}

// Alternates the paths over blocks of 700, 13, 900, 1 and 1386 (3000 in all). The output must
// match a single scalar run, so both paths have to carry the same history.
TEST(FirSlots, SwitchingPathsBetweenBlocksKeepsTheFilterState) {
  const auto x = dsptest::tone(3000, 19000, 162500, 0.8);
  TAudioDecoder steady, mixed;
  steady.setUseSSE(false);
  const auto want = runFir(steady, fpBPF19, x, {3000});
  std::vector<float> got;
  size_t pos = 0;
  int block = 0;
  for (int len : {700, 13, 900, 1, 1386}) {
    mixed.setUseSSE(block++ % 2 == 0);
    const std::vector<float> part(x.begin() + static_cast<long>(pos),
                                  x.begin() + static_cast<long>(pos) + len);
    pos += static_cast<size_t>(len);
    const auto y = runFir(mixed, fpBPF19, part, {len});
    got.insert(got.end(), y.begin(), y.end());
  }
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-6) << i;
}

// SetCoeff names the slot that Coeff loads; the bandwidth and antenna gain are applied in the same
// call.
TEST(FirSlots, ConfigLoadsACalibrationSlotOnce) {
  TAudioDecoder e;
  TFTDIConfig cfg;
  cfg.SetCoeff = fpCompensate;
  cfg.Coeff = {0.5f, 0.5f};
  cfg.IFBandwidth = ifbw200;
  cfg.ANT_GainIN = 3.0f;
  e.applyConfig(cfg);
  EXPECT_EQ(e.GetCoeffs(fpCompensate), cfg.Coeff);
  EXPECT_EQ(e.IFBW(), ifbw200);
  EXPECT_EQ(e.ANT_GainIN, 3.0f);
  // An empty calibration is refused and the slot keeps what it had.
  cfg.Coeff.clear();
  // applyConfig refuses an empty calibration, as SetCoeffs does.
  e.applyConfig(cfg);
  EXPECT_EQ(e.GetCoeffs(fpCompensate), (std::vector<float>{0.5f, 0.5f}));
}

// A two-tap average of a constant 0.5. y[0] is 0.25 because the history starts at zero. Every
// output the NaN reaches (samples 3 and 4) comes out as 0, not NaN.
TEST(FirSlots, NaNBecomesZeroInBothPaths) {
  for (bool sse : {false, true}) {
    TAudioDecoder e;
    e.setUseSSE(sse);
    std::vector<float> x(20, 0.5f);
    x[3] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(e.SetCoeffs(fpCompensate, std::vector<float>{0.5f, 0.5f}));
    const auto y = runFir(e, fpCompensate, x, {20});
    for (size_t i = 0; i < y.size(); ++i) {
      if (i == 3 || i == 4)
        EXPECT_EQ(y[i], 0.0f) << i;
      else
        EXPECT_FLOAT_EQ(y[i], i == 0 ? 0.25f : 0.5f) << i;
    }
  }
}

}  // namespace
}  // namespace zk
