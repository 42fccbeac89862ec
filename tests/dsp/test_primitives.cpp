// Block primitives: delay, decimation, conversions, arithmetic and resampling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "core/endian.h"
#include "dsp/audio_decoder.h"
#include "dsp/phase_angle.h"
#include "dsp_test_util.h"
#include "sim/signal_checks.h"

namespace zk {
namespace {

// Fills n values counting up by one from start, e.g. ramp(3) is {1, 2, 3}. With the default start
// of 1 no signal sample is zero, so the zeros a delay shifts in cannot be mistaken for data.
std::vector<float> ramp(int n, float start = 1.0f) {
  std::vector<float> x(static_cast<size_t>(n));
  std::iota(x.begin(), x.end(), start);
  return x;
}

// Feeds x through one primitive block by block and concatenates the output.
template <typename Step>
std::vector<float> blockwise(TAudioDecoder& e, const std::vector<float>& x, const std::vector<int>& blocks, Step step) {
  std::vector<float> out;
  size_t pos = 0;
  for (int len : blocks) {
    // The block lengths must sum to at most x.size(); pos is the start of the next unread slice.
    std::vector<float> part(x.begin() + static_cast<long>(pos), x.begin() + static_cast<long>(pos) + len);
    pos += static_cast<size_t>(len);
    // Input always goes to dbFIR15 and output is always read from dbDelay15, so step must wire its
    // primitive between those two buffers.
    dsptest::setSamples(*e.GetBuffer(dbFIR15), part);
    step();
    const auto y = dsptest::samplesOf(*e.GetBuffer(dbDelay15));
    out.insert(out.end(), y.begin(), y.end());
  }
  return out;
}

TEST(Delay, IsAFifoForAnyBlockLength) {
  // The splits total 3250, 889, 10 and 2000 samples. Blocks of 1 or 3 samples, shorter than most
  // of the delays, make the line carry samples across many calls.
  const std::vector<std::vector<int>> splits = {{1625, 1625}, {10, 3, 275, 1, 600}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {2000}};
  // -3 is expected to act as a delay of 3, since the check below uses the magnitude.
  for (int delay : {275, 50, 1, -3}) {
    for (const auto& blocks : splits) {
      const int total = std::accumulate(blocks.begin(), blocks.end(), 0);
      const auto x = ramp(total);
      TAudioDecoder e;
      // A fresh decoder for each split keeps the delay line dbDelay15trans from carrying samples
      // between runs; within a run it persists from block to block.
      const auto y = blockwise(e, x, blocks, [&] {
        e.SetBuffers(dbFIR15, dbDelay15trans, dbDelay15);
        e.Delay(delay);
      });
      ASSERT_EQ(static_cast<int>(y.size()), total);
      const int n = std::abs(delay);
      // The expected output is n zeros, then x shifted by n. With delay 275, output 274 is 0 and
      // output 275 is x[0] = 1.
      for (int i = 0; i < total; ++i)
        ASSERT_EQ(y[static_cast<size_t>(i)], i < n ? 0.0f : x[static_cast<size_t>(i - n)])
            << "delay " << delay << " sample " << i;
    }
  }
}

TEST(Decimate, CarriesItsPhaseAcrossUnevenBlocks) {
  // Starting at 0 makes each value its own index, so the output lists exactly which stream
  // positions were kept.
  const auto x = ramp(5000, 0.0f);
  for (int f : {2, 13}) {
    for (const std::vector<int>& blocks : {std::vector<int>{1625, 1630, 1620, 125}, std::vector<int>{7, 1, 12, 4980}}) {
      TAudioDecoder e;
      TDecimateContext ctx;
      // Stream positions 0, f, 2f... are kept however the blocks split. With factor 2 and blocks
      // 7, 1, 12, the first block keeps 0, 2, 4 and 6, the one-sample block (position 7) keeps
      // nothing, and the third keeps its first sample, position 8; this works only if ctx carries
      // the phase.
      const auto y = blockwise(e, x, blocks, [&] {
        e.SetBuffers(dbFIR15, dbDummy, dbDelay15);
        e.Decimate(f, ctx);
      });
      std::vector<float> want;
      // For factor 13 over 5000 samples that is 385 values, positions 0 to 4992.
      for (size_t i = 0; i < x.size(); i += static_cast<size_t>(f)) want.push_back(x[i]);
      EXPECT_EQ(y, want) << "factor " << f;
    }
  }
  // One block of 1625 by 13 gives 125, with the phase back at the start.
  TAudioDecoder e;
  TDecimateContext ctx;
  dsptest::setSamples(*e.GetBuffer(dbFIR15), ramp(1625));
  e.SetBuffers(dbFIR15, dbDummy, dbDelay15);
  e.Decimate(13, ctx);
  EXPECT_EQ(sampleCount(*e.GetBuffer(dbDelay15)), 125);
  EXPECT_EQ(ctx.Phase, 0);
}

TEST(Conversions, FloatToPcmTruncatesAndClamps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each expectation is value x 32768, truncated toward zero and clamped to the int16 range. 0.5
  // gives 16384, -0.50001 gives -16384.3 and so -16384, 0.99999 gives 32767.7 and so 32767, 1.0
  // gives 32768 clamped to 32767, and NaN gives 0.
  const std::vector<std::pair<float, int16_t>> cases = {
      {1.0f, 32767}, {-1.0f, -32768}, {0.99999f, 32767}, {2.5f, 32767}, {-7.0f, -32768},
      {0.5f, 16384}, {-0.50001f, -16384}, {1.5f / 32768, 1}, {-1.5f / 32768, -1}, {0.0f, 0}, {nan, 0}};
  TAudioDecoder e;
  std::vector<float> x;
  for (const auto& c : cases) x.push_back(c.first);
  dsptest::setSamples(*e.GetBuffer(dbPlaySource), x, 2);
  e.SetBuffers(dbPlaySource, dbDummy, dbf2PCM);
  e.f2pcm();
  const TDataBuffer& out = *e.GetBuffer(dbf2PCM);
  EXPECT_EQ(out.SamplesType, ndtSmallInt);
  EXPECT_EQ(out.Channels, 2);
  // DataSize counts bytes, so 11 samples of two bytes each give 22; the Channels value set on the
  // source carries over to the output.
  ASSERT_EQ(out.DataSize, static_cast<int32_t>(2 * cases.size()));
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(reinterpret_cast<const int16_t*>(out.Data)[i], cases[i].second) << cases[i].first;
  TAudioDecoder::f2pcm_P(nullptr, nullptr);  // nil-safe
}

TEST(Conversions, PcmToFloatForIqAndMpx) {
  TAudioDecoder e;
  TDataBuffer& raw = *e.GetBuffer(dbANT_Raw);
  const int16_t iq[] = {16384, -32768, 1, 32767, -16384, 0};  // 3 I then 3 Q
  ReallocBuffer(&raw, 14);  // a stray trailing pair of bytes is cut off
  for (int i = 0; i < 6; ++i) writeLE<int16_t>(raw.Data + 2 * i, iq[i]);
  // The raw block is planar int16: the first half of its whole values are I, the second half Q.
  e.SetBuffers(dbANT_Raw, dbANT_If, dbANT_Qf);
  e.pcm2fIQ();
  // Each value is divided by 32768: 16384 gives 0.5, -32768 gives -1 and 1 gives 2^-15; Q's 32767
  // gives 32767/32768.
  EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbANT_If)), (std::vector<float>{0.5f, -1.0f, 1.0f / 32768}));
  EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbANT_Qf)), (std::vector<float>{32767.0f / 32768, -0.5f, 0.0f}));
  // A longer block (whole groups of eight and a tail): every value scaled
  // by 2^-15, the extremes included.
  const int16_t longIq[] = {-32768, 32767, -1, 1, 0, 12345, -12345, 300, 7, -32768, 32767,
                            32767, -32768, 2, -2, 0, -300, 4000, -4000, 9, 10, -11};
  ReallocBuffer(&raw, static_cast<int32_t>(sizeof longIq));
  for (size_t i = 0; i < std::size(longIq); ++i) writeLE<int16_t>(raw.Data + 2 * i, longIq[i]);
  e.SetBuffers(dbANT_Raw, dbANT_If, dbANT_Qf);
  e.pcm2fIQ();
  std::vector<float> wantI, wantQ;
  for (size_t i = 0; i < 11; ++i) {
    wantI.push_back(static_cast<float>(longIq[i]) / 32768.0f);
    wantQ.push_back(static_cast<float>(longIq[11 + i]) / 32768.0f);
  }
  EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbANT_If)), wantI);
  EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbANT_Qf)), wantQ);

  TDataBuffer& mpx = *e.GetBuffer(dbMPX_Raw);
  ReallocBuffer(&mpx, 12);
  // pcm322f divides each int32 by 2^31: INT32_MIN gives -1, 2^30 gives 0.5 and -2^29 gives -0.25.
  // The 12 bytes give three samples.
  writeLE<int32_t>(mpx.Data, INT32_MIN);
  writeLE<int32_t>(mpx.Data + 4, 1 << 30);
  writeLE<int32_t>(mpx.Data + 8, -(1 << 29));
  e.SetBuffers(dbMPX_Raw, dbDummy, dbMPX_32PCM2f);
  e.pcm322f();
  EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbMPX_32PCM2f)), (std::vector<float>{-1.0f, 0.5f, -0.25f}));
}

TEST(Arithmetic, OperationsJoinAndInterleave) {
  TAudioDecoder e;
  dsptest::setSamples(*e.GetBuffer(dbFIR19), {2.0f, -3.0f, 4.0f});
  dsptest::setSamples(*e.GetBuffer(dbFIR19H), {0.5f, 2.0f, -1.0f});
  struct Case {
    TMathOperation op;
    float factor;
    std::vector<float> want;
  };
  // With a = {2, -3, 4} from dbFIR19 and b = {0.5, 2, -1} from dbFIR19H, moSqr squares a alone.
  // moMul, moSum, moSub and moDiv combine a and b element by element (moSub gives -3 - 2 = -5,
  // moDiv gives -3 / 2 = -1.5). moMulF and moDivF scale a by factor (2 / 4 = 0.5) and leave b
  // unused.
  const Case cases[] = {
      {moSqr, 1, {4, 9, 16}},       {moMul, 1, {1, -6, -4}},        {moSum, 1, {2.5f, -1, 3}},
      {moSub, 1, {1.5f, -5, 5}},    {moDiv, 1, {4, -1.5f, -4}},     {moMulF, 1, {2, -3, 4}},
      {moMulF, -2, {-4, 6, -8}},    {moDivF, 4, {0.5f, -0.75f, 1}},
  };
  for (const auto& c : cases) {
    e.SetBuffers(dbFIR19, dbFIR19H, dbMul19);
    e.MathOperation(c.op, c.factor);
    EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbMul19)), c.want) << int(c.op);
    // Whatever the operation, the output is typed float.
    EXPECT_EQ(e.GetBuffer(dbMul19)->SamplesType, ndtSingle);
  }
  e.SetBuffers(dbFIR19, dbFIR19H, dbANT_PCM2f);
  // JoinBuffers puts all of a, then all of b, without interleaving, and marks the result as two
  // channels.
  e.JoinBuffers();
  EXPECT_EQ(e.GetBuffer(dbANT_PCM2f)->Channels, 2);
  EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbANT_PCM2f)), (std::vector<float>{2, -3, 4, 0.5f, 2, -1}));
  // Dividers 0 and 1 both leave the samples unscaled, so 0 does not divide; 2 halves them. The
  // output alternates a and b sample by sample.
  for (float divider : {0.0f, 1.0f, 2.0f}) {
    e.SetBuffers(dbFIR19, dbFIR19H, dbLRdi);
    e.LRinterleave(divider);
    const float k = divider == 2.0f ? 0.5f : 1.0f;
    EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbLRdi)),
              (std::vector<float>{2 * k, 0.5f * k, -3 * k, 2 * k, 4 * k, -1 * k}))
        << divider;
    EXPECT_EQ(e.GetBuffer(dbLRdi)->Channels, 2);
  }
  TSumContext sum;
  e.SetBuffers(dbFIR19, dbDummy, dbDummy);
  // Sum accumulates the squares of the source's samples into the context across calls. Two passes
  // over {2, -3, 4} give 6 samples and 2 x 29 = 58.
  e.Sum(sum);
  e.Sum(sum);
  EXPECT_EQ(sum.Samples, 6);
  EXPECT_DOUBLE_EQ(sum.Sum, 2 * (4 + 9 + 16));
}

TEST(DcBlocker, RemovesAConstantAndCarriesItsEstimate) {
  TAudioDecoder e;
  TDCBlockerContext ctx;
  // Ten seconds at 162.5 kHz in blocks: the estimate converges on the offset.
  const std::vector<float> block(1625, 0.25f);
  // 1000 blocks of 1625 samples make 1,625,000 samples. ctx and the decoder persist, so the
  // estimate carries from block to block.
  for (int i = 0; i < 1000; ++i) {
    dsptest::setSamples(*e.GetBuffer(dbMul382353), block);
    e.SetBuffers(dbMul382353, dbDummy, dbDCMul);
    e.DCBlocker(ctx);
  }
  // The tolerance allows what an exponential approach with a time constant of 10/16.25 ≈ 0.62 s
  // would leave of the offset after ten seconds, plus 1e-4 of float slack.
  EXPECT_NEAR(ctx.dc_estimate, 0.25f, 0.25f * std::exp(-16.25) + 1e-4f);
  // The last output sample of the final block is the input minus the converged estimate, so it is
  // near zero.
  EXPECT_NEAR(floats(*e.GetBuffer(dbDCMul))[1624], 0.0f, 1e-4f);
}

TEST(Biquad, DirectFormTwoCarriesItsState) {
  TAudioDecoder e;
  TIIRContext c;
  c.m_B0 = 0.5f;
  c.m_B1 = 0.25f;
  c.m_B2 = 0.125f;
  c.m_A1 = -0.5f;
  c.m_A2 = 0.25f;
  std::vector<float> x = {1, 0, 0, 0, 2, -1};
  // Reference recursion in double.
  std::vector<float> want;
  // w1 and w2 are the two delayed states. With a1 = -0.5 and a2 = 0.25 the recursion is w = x +
  // 0.5 w1 - 0.25 w2 and y = 0.5 w + 0.25 w1 + 0.125 w2. The impulse gives w = 1, y = 0.5, then w
  // = 0.5, y = 0.25 + 0.25 = 0.5.
  double w1 = 0, w2 = 0;
  for (float v : x) {
    const double w = v + 0.5 * w1 - 0.25 * w2;
    want.push_back(static_cast<float>(0.5 * w + 0.25 * w1 + 0.125 * w2));
    w2 = w1;
    w1 = w;
  }
  std::vector<float> got;
  // Splitting at 3 places the input 2 just after a block boundary, so the outputs there come out
  // right only if c carries w1 and w2 over from the first call.
  for (size_t i = 0; i < x.size(); i += 3) {  // two blocks
    dsptest::setSamples(*e.GetBuffer(dbDmphL_K), {x[i], x[i + 1], x[i + 2]});
    e.SetBuffers(dbDmphL_K, dbDummy, dbLoud_LIIRA);
    e.IIR(c);
    const auto y = dsptest::samplesOf(*e.GetBuffer(dbLoud_LIIRA));
    got.insert(got.end(), y.begin(), y.end());
  }
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
}

TEST(PhaseAngleTest, MatchesTheLibraryArctangentEverywhere) {
  // Random points of every direction and of magnitudes from tiny to huge:
  // within a few units in the last place of std::atan2.
  uint64_t state = 12345;
  // A 64-bit linear congruential generator with a fixed seed makes the run repeatable. Its top 53
  // bits, scaled by 2^-53, give a uniform double in [0, 1).
  auto uniform = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return double(state >> 11) * 0x1.0p-53;
  };
  double worst = 0.0;
  for (int n = 0; n < 200000; ++n) {
    // The scale is 2^k with k from -40 to 39, so the points span about 24 decades of magnitude in
    // every quadrant.
    const double scale = std::ldexp(1.0, static_cast<int>(uniform() * 80.0) - 40);
    const double x = (2.0 * uniform() - 1.0) * scale, y = (2.0 * uniform() - 1.0) * scale;
    worst = std::max(worst, std::fabs(dsp::PhaseAngle(y, x) - std::atan2(y, x)));
  }
  EXPECT_LT(worst, 2e-15);
  // The octant edges, where the reduction switches, and steps of 1/32.
  for (int k = -64; k <= 64; ++k) {
    // t runs from -2 to 2 in steps of 1/32. With the pairs (t s, s), (s, t s) and (-t s, -s),
    // ratios of exactly 0 and ±1 land on the axes and diagonals, and the third pair lands in the
    // left half-plane.
    const double t = k / 32.0;
    for (const double s : {1.0, -1.0, 1e-30, 3e20})
      for (const auto& [y, x] : {std::pair{t * s, s}, std::pair{s, t * s}, std::pair{-t * s, -s}}) {
        EXPECT_NEAR(dsp::PhaseAngle(y, x), std::atan2(y, x), 2e-15) << y << ", " << x;
      }
  }
  // Zeros with their signs, infinities, NaNs and subnormals: exactly as the
  // library.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // 0.0 is not normal, so every pair with a zero, infinity, NaN or subnormal must match exactly.
  // The signbit check tells +0 from -0: atan2(-0, 1) is -0 and atan2(0, -1) is +pi.
  const double specials[] = {0.0, -0.0, 1.0, -1.0, inf, -inf, nan, 4.9e-324, -1e-310};
  for (const double y : specials)
    for (const double x : specials) {
      const double a = dsp::PhaseAngle(y, x), b = std::atan2(y, x);
      // NaN results are compared with isnan, since a NaN never equals itself.
      if (std::isnan(b)) {
        EXPECT_TRUE(std::isnan(a)) << y << ", " << x;
      } else if (std::isnormal(x) && std::isnormal(y)) {
        EXPECT_NEAR(a, b, 2e-15) << y << ", " << x;
      } else {
        EXPECT_EQ(a, b) << y << ", " << x;
        EXPECT_EQ(std::signbit(a), std::signbit(b)) << y << ", " << x;
      }
    }
}

TEST(PhaseAngleTest, DiscriminatorGivesTheAngleOfEachSampleAgainstTheLast) {
  // I/Q with zero samples among them (pairs that take the special path) and
  // odd block lengths: every output is the angle of x[k] times the conjugate
  // of x[k - 1], the last sample carried over from the previous block.
  uint64_t state = 99;
  auto uniform = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top 24 bits of the state give a float in [-1, 1) that converts exactly.
    return float(state >> 40) * 0x1.0p-24f * 2.0f - 1.0f;
  };
  TAudioDecoder e;
  // pi and pq hold the previous sample. Starting them at zero makes the first output the angle of
  // (0, 0), and they persist across all four blocks on the same decoder, just as the decoder's own
  // carried sample must.
  float pi = 0.0f, pq = 0.0f;
  for (const int n : {7, 64, 1, 33}) {
    std::vector<float> iq(static_cast<size_t>(2 * n));
    for (int k = 0; k < n; ++k) {
      // Every fifth sample from k = 3 is zero, so the output at that sample and the one after it
      // are both angles of (0, 0).
      const bool zero = k % 5 == 3;
      iq[static_cast<size_t>(k)] = zero ? 0.0f : uniform();
      iq[static_cast<size_t>(n + k)] = zero ? 0.0f : uniform();
    }
    dsptest::setSamples(*e.GetBuffer(dbAdd), iq);
    e.SetBuffers(dbAdd, dbDummy, dbSub);
    e.IFDemod();
    const auto got = dsptest::samplesOf(*e.GetBuffer(dbSub));
    ASSERT_EQ(got.size(), static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      const float i = iq[static_cast<size_t>(k)], q = iq[static_cast<size_t>(n + k)];
      // The product x[k] times conj(x[k-1]) is re = pi*i + pq*q and im = pi*q - pq*i, computed in
      // double.
      const double re = double(pi) * i + double(pq) * q, im = double(pi) * q - double(pq) * i;
      // Exact equality demands the double angle rounded once to float; the next check bounds the
      // same output against the library to within 1e-6.
      EXPECT_EQ(got[static_cast<size_t>(k)], static_cast<float>(dsp::PhaseAngle(im, re))) << n << " " << k;
      EXPECT_NEAR(got[static_cast<size_t>(k)], std::atan2(im, re), 1e-6) << n << " " << k;
      pi = i;
      pq = q;
    }
  }
}

TEST(Wiring, PrimitivesOnMissingOrAliasedBuffersAreFaults) {
  // Each call names a buffer it would write (or -1). A wiring fault leaves
  // it alone, counts once, and stops a debug build.
  TDecimateContext dec;
  TIIRContext iir;
  TSumContext sum;
  TDeemphasisContext dm;
  struct Case {
    const char* name;
    // written names the buffer whose contents must survive the faulty call, or -1 when the call
    // has no destination to check.
    int written;
    std::function<void(TAudioDecoder&)> call;
  };
  const Case cases[] = {
      {"FIR without a source", dbFIR15, [](TAudioDecoder& e) { e.SetBuffers(nullptr, nullptr, e.GetBuffer(dbFIR15)); e.FIR(fpLPF15); }},
      {"FIR on no slot", dbFIR15, [](TAudioDecoder& e) { e.SetBuffers(dbAdd, dbDummy, dbFIR15); e.FIR(static_cast<TFirPar>(kFirSlotCount)); }},
      {"IIR without a destination", -1, [&](TAudioDecoder& e) { e.SetBuffers(e.GetBuffer(dbAdd), nullptr, nullptr); e.IIR(iir); }},
      {"Decimate in place", dbAdd, [&](TAudioDecoder& e) { e.SetBuffers(dbAdd, dbDummy, dbAdd); e.Decimate(2, dec); }},
      {"Delay into its own line", dbDelay15, [](TAudioDecoder& e) { e.SetBuffers(dbAdd, dbDelay15, dbDelay15); e.Delay(3); }},
      {"JoinBuffers onto a source", dbAdd, [](TAudioDecoder& e) { e.SetBuffers(dbAdd, dbSub, dbAdd); e.JoinBuffers(); }},
      {"LRinterleave onto a source", dbSub, [](TAudioDecoder& e) { e.SetBuffers(dbAdd, dbSub, dbSub); e.LRinterleave(1.0f); }},
      {"IFDemod in place", dbAdd, [](TAudioDecoder& e) { e.SetBuffers(dbAdd, dbDummy, dbAdd); e.IFDemod(); }},
      {"Sum without a source", -1, [&](TAudioDecoder& e) { e.SetBuffers(nullptr, nullptr, nullptr); e.Sum(sum); }},
      {"Deemphasis without a destination", -1, [&](TAudioDecoder& e) { e.SetBuffers(e.GetBuffer(dbAdd), nullptr, nullptr); e.Deemphasis(dmph50, dm); }},
      {"CopyBuffer from nothing", dbSub, [](TAudioDecoder& e) { e.CopyBuffer(nullptr, e.GetBuffer(dbSub)); }},
  };
#ifdef NDEBUG
  // Each case gets a fresh decoder, so the fault count starts at zero and the preset buffer
  // contents are known.
  for (const Case& c : cases) {
    TAudioDecoder e;
    dsptest::setSamples(*e.GetBuffer(dbAdd), {0.5f, -0.25f, 0.125f, 1.0f});
    dsptest::setSamples(*e.GetBuffer(dbSub), {2.0f, 3.0f});
    dsptest::setSamples(*e.GetBuffer(dbFIR15), {7.0f});
    dsptest::setSamples(*e.GetBuffer(dbDelay15), {9.0f, 9.0f, 9.0f});
    const std::vector<float> before = c.written >= 0 ? dsptest::samplesOf(*e.GetBuffer(c.written)) : std::vector<float>{};
    c.call(e);
    // Each bad call counts exactly one fault, and the named buffer keeps its preset samples.
    EXPECT_EQ(e.wiringFaults(), 1u) << c.name;
    if (c.written >= 0) {
      EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(c.written)), before) << c.name;
    }
  }
  // Correct wiring counts nothing; the class-level conversion stays nil-safe.
  TAudioDecoder e;
  dsptest::setSamples(*e.GetBuffer(dbAdd), {0.5f, -0.25f});
  e.SetBuffers(dbAdd, dbDummy, dbSub);
  // Factor 1 into a separate buffer is accepted, and so is CopyBuffer onto the same buffer;
  // neither counts a fault.
  e.Decimate(1, dec);
  e.CopyBuffer(e.GetBuffer(dbAdd), e.GetBuffer(dbAdd));
  TAudioDecoder::f2pcm_P(nullptr, nullptr);
  EXPECT_EQ(e.wiringFaults(), 0u);
#else
  TAudioDecoder e;
  // In a debug build only the in-place Decimate case runs, as a death test matching the fault
  // text.
  EXPECT_DEATH(cases[3].call(e), "missing or aliased buffer");
#endif
}

TEST(Resampler, MpxBlocksComeOutNearBlockSizeAndSeamless) {
  // 40 blocks of a 3 kHz tone at 192 kHz, block by block...
  const int blocks = 40;
  // 1920 input samples per block at 192 kHz become 1920 x 162500 / 192000 = 1625 samples at the
  // output rate.
  const auto x = dsptest::tone(1920 * blocks, 3000, 192000, 0.5);
  TAudioDecoder e;
  TSRCStream st;
  std::vector<float> joined;
  for (int b = 0; b < blocks; ++b) {
    dsptest::setSamples(*e.GetBuffer(dbMPX_DCBlocker),
                        std::vector<float>(x.begin() + b * 1920, x.begin() + (b + 1) * 1920));
    e.SetBuffers(dbMPX_DCBlocker, dbDummy, dbMPX_SampleRateConv);
    // st holds the converter across calls, which is what keeps the joined output continuous.
    ASSERT_TRUE(e.SampleRateConvertorLib0(st, 1, TAudioDecoder::kMpxRatio));
    const auto y = dsptest::samplesOf(*e.GetBuffer(dbMPX_SampleRateConv));
    // The first two blocks are exempt from the size check, as they may come out shorter while the
    // converter fills.
    if (b >= 2) {
      EXPECT_NEAR(static_cast<double>(y.size()), 1625.0, 2.0) << b;
    }
    joined.insert(joined.end(), y.begin(), y.end());
  }
  // ...equals the same signal converted in one piece.
  TSRCStream one;
  TDataBuffer src, dst;
  initDataBuffer(src, dbDummy);
  initDataBuffer(dst, dbDummy);
  dsptest::setSamples(src, x);
  ASSERT_TRUE(TAudioDecoder::SampleRateConvertorLib0_P(&src, &dst, one, 1, TAudioDecoder::kMpxRatio));
  const auto whole = dsptest::samplesOf(dst);
  const size_t n = std::min(whole.size(), joined.size());
  // 1625 x 38 = 61,750 samples must match, so most of the run is compared.
  ASSERT_GT(n, 1625u * (blocks - 2));
  for (size_t i = 0; i < n; ++i) ASSERT_NEAR(joined[i], whole[i], 1e-5) << i;
  // And the output is the tone: sample-to-sample steps stay those of 3 kHz.
  for (size_t i = 2000; i + 1 < n; ++i)
    ASSERT_LE(std::abs(joined[i + 1] - joined[i]), 0.5 * 2 * dsptest::kPi * 3000 / 162500 + 1e-3) << i;
  FreeBuffer(&src);
  FreeBuffer(&dst);
}

TEST(Resampler, MpxConverterKeepsTonesAndAddsNothingAbove110dBDown) {
  // A tone through the MPX input's converter, 10 ms blocks; once settled, the
  // output is fitted with the tone (least squares, sine and cosine at once)
  // and what is left is looked at bin by bin.
  constexpr double kIn = 192000, kOut = 162500;
  constexpr size_t kN = 65536;
  for (double hz : {1000.0, 15000.0, 53000.0}) {
    TAudioDecoder e;
    TSRCStream st;
    // 60 blocks of 1920 give about 60 x 1625 = 97,500 output samples. That is enough for the
    // 16,384 settling samples plus the 65,536 analysed.
    const auto x = dsptest::tone(1920 * 60, hz, kIn, 0.5);
    std::vector<double> y;
    for (int b = 0; b < 60; ++b) {
      dsptest::setSamples(*e.GetBuffer(dbMPX_DCBlocker), std::vector<float>(x.begin() + b * 1920, x.begin() + (b + 1) * 1920));
      e.SetBuffers(dbMPX_DCBlocker, dbDummy, dbMPX_SampleRateConv);
      ASSERT_TRUE(e.SampleRateConvertorLib0(st, 1, TAudioDecoder::kMpxRatio));
      for (float v : dsptest::samplesOf(*e.GetBuffer(dbMPX_SampleRateConv))) y.push_back(v);
    }
    ASSERT_GE(y.size(), 16384 + kN);
    const std::vector<double> seg(y.begin() + 16384, y.begin() + 16384 + static_cast<long>(kN));
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t i = 0; i < kN; ++i) {
      const double w = 2 * dsptest::kPi * hz * static_cast<double>(i) / kOut;
      const double si = std::sin(w), co = std::cos(w);
      // These are the sums for the normal equations of y ≈ a sin + b cos: [ss sc; sc cc][a; b] =
      // [ys; yc].
      ss += si * si, sc += si * co, cc += co * co, ys += seg[i] * si, yc += seg[i] * co;
    }
    const double det = ss * cc - sc * sc;
    // Cramer's rule solves that 2x2 system. The resulting amplitude must lie within 0.01 dB of the
    // 0.5 sent.
    const double a = (cc * ys - sc * yc) / det, b = (ss * yc - sc * ys) / det;
    const double amplitude = std::hypot(a, b);
    EXPECT_NEAR(20 * std::log10(amplitude / 0.5), 0.0, 0.01) << hz;
    std::vector<double> rest(kN);
    for (size_t i = 0; i < kN; ++i) {
      const double w = 2 * dsptest::kPi * hz * static_cast<double>(i) / kOut;
      // The residue is the output minus the fitted tone, leaving whatever noise, images and
      // distortion the converter added.
      rest[i] = seg[i] - a * std::sin(w) - b * std::cos(w);
    }
    const auto p = sim::test::powerSpectrum(rest, kN);
    const double worst = *std::max_element(p.begin(), p.end());
    // The tone's own bin in the same window: amplitude x window sum / 2.
    const double toneBin = std::pow(amplitude * 0.35875 * static_cast<double>(kN) / 2, 2);
    EXPECT_LT(10 * std::log10(worst / toneBin), -110.0) << hz;
  }
}

TEST(Resampler, VariableRatioGlidesWithoutSteps) {
  // The audio output's converter with its ratio nudged every block: the
  // output stays a smooth 1 kHz tone at about the device rate.
  TSRCStream st(TSRCStream::kVariableRatio);
  TDataBuffer src, dst;
  initDataBuffer(src, dbDummy);
  initDataBuffer(dst, dbDummy);
  std::vector<float> out;
  int64_t n = 0;
  for (int b = 0; b < 100; ++b) {
    std::vector<float> x(1625 * 2);
    for (int k = 0; k < 1625; ++k, ++n)
      x[2 * k] = x[2 * k + 1] = static_cast<float>(0.5 * std::sin(2 * dsptest::kPi * 1000 * n / 162500.0));
    dsptest::setSamples(src, x, 2);
    // The output rate cycles through 47,880 to 48,120 Hz in 40 Hz steps over seven blocks.
    const double ratio = (48000.0 + 40.0 * ((b % 7) - 3)) / 162500.0;
    ASSERT_TRUE(TAudioDecoder::SampleRateConvertorLib0_P(&src, &dst, st, 2, ratio));
    const auto y = dsptest::samplesOf(dst);
    if (b >= 5) {
      // That is about 480 output frames per block at these ratios, to within 3.
      EXPECT_NEAR(static_cast<double>(y.size()) / 2, 1625 * ratio, 3.0) << b;
    }
    for (size_t i = 0; i < y.size(); i += 2) out.push_back(y[i]);
  }
  ASSERT_GT(out.size(), 40000u);
  double peak = 0;
  for (size_t i = 2000; i + 1 < out.size(); ++i) {
    peak = std::max(peak, static_cast<double>(std::abs(out[i])));
    // A 0.5-amplitude 1 kHz tone changes by at most 0.5 x 2pi x 1000 / rate per sample. 47,800 Hz
    // lies below the lowest rate used, which gives the bound margin, so only a real step in the
    // output breaks it.
    ASSERT_LE(std::abs(out[i + 1] - out[i]), 0.5 * 2 * dsptest::kPi * 1000 / 47800 + 1e-3) << i;
  }
  EXPECT_NEAR(peak, 0.5, 0.005);
  FreeBuffer(&src);
  FreeBuffer(&dst);
}

TEST(Resampler, ErrorsGiveNoSamplesAPostedTextAndAFreshConverter) {
  TAudioDecoder e;
  std::vector<std::string> texts;
  e.setDebugSink([&](const std::string& t) { texts.push_back(t); });
  TSRCStream st;
  dsptest::setSamples(*e.GetBuffer(dbMPX_DCBlocker), std::vector<float>(1920, 0.1f));
  e.SetBuffers(dbMPX_DCBlocker, dbDummy, dbMPX_SampleRateConv);
  ASSERT_TRUE(e.SampleRateConvertorLib0(st, 1, TAudioDecoder::kMpxRatio));
  ASSERT_NE(st.State, nullptr);
  // A failed conversion returns false, empties the output, drops the converter state and posts one
  // text through the debug sink.
  EXPECT_FALSE(e.SampleRateConvertorLib0(st, 1, 1e6));  // outside the converter's range
  EXPECT_EQ(e.GetBuffer(dbMPX_SampleRateConv)->DataSize, 0);
  EXPECT_EQ(st.State, nullptr);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("sample rate converter"), std::string::npos);
  // The next good call builds a new converter state from nothing.
  EXPECT_TRUE(e.SampleRateConvertorLib0(st, 1, TAudioDecoder::kMpxRatio));
  EXPECT_NE(st.State, nullptr);
  // An empty block is skipped before any ratio is looked at.
  dsptest::setSamples(*e.GetBuffer(dbMPX_DCBlocker), {});
  // An empty input returns true even with ratio 0, and posts no text.
  EXPECT_TRUE(e.SampleRateConvertorLib0(st, 1, 0.0));
  EXPECT_EQ(e.GetBuffer(dbMPX_SampleRateConv)->DataSize, 0);
  EXPECT_EQ(texts.size(), 1u);
  // The static form given no buffers reports failure.
  EXPECT_FALSE(TAudioDecoder::SampleRateConvertorLib0_P(nullptr, nullptr, st, 1, 1.0));
}

}  // namespace
}  // namespace zk
