// The I/Q path (FM discriminator, decimation), the MPX input path and the
// stereo decoder, fed by small inline signal generators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/endian.h"
#include "dsp/audio_decoder.h"
#include "dsp_test_util.h"

namespace zk {
namespace {

using dsptest::kPi;

// I/Q packets of an FM carrier at offset Hz from the tuned frequency,
// modulated by a tone (modHz, devHz), 16-bit, amplitude amp of full scale.
class IqSource {
 public:
  // Defaults give an unmodulated carrier at half of full scale, because a modHz of 0 skips the
  // modulation term in packet().
  IqSource(double offsetHz, double modHz = 0, double devHz = 0, double amp = 0.5)
      : offset_(offsetHz), mod_(modHz), dev_(devHz), amp_(amp) {}
  std::vector<uint8_t> packet(int pairs = 6500) {
    std::vector<uint8_t> p(static_cast<size_t>(pairs) * 4);
    for (int k = 0; k < pairs; ++k, ++n_) {
      const double t = static_cast<double>(n_) / 650000.0;
      double phase = 2 * kPi * offset_ * t;
      // The modulation index devHz/modHz sets the peak phase swing. For 75 kHz deviation at 1 kHz
      // that is 75 rad, and the instantaneous frequency is offset + devHz*cos(2*pi*modHz*t).
      if (mod_ > 0) phase += dev_ / mod_ * std::sin(2 * kPi * mod_ * t);
      writeLE<int16_t>(p.data() + 2 * k, static_cast<int16_t>(std::lround(amp_ * 32767 * std::cos(phase))));
      writeLE<int16_t>(p.data() + 2 * (pairs + k), static_cast<int16_t>(std::lround(amp_ * 32767 * std::sin(phase))));
    }
    return p;
  }

 private:
  double offset_, mod_, dev_, amp_;
  // Count of samples made since construction. It sets the time of the next sample.
  long n_ = 0;
};

// MPX packets at 192 kHz as 32-bit integers: a(L+R) + a(L-R) sin(2wt) + p sin(wt)
// with the 38 kHz subcarrier in phase with the pilot's second harmonic.
class MpxSource {
 public:
  MpxSource(double leftHz, double rightHz, double a = 0.4, double pilot = 0.1)
      : lf_(leftHz), rf_(rightHz), a_(a), p_(pilot) {}
  // 1920 samples is 10 ms at 192 kHz. Full scale 1.0 maps to the int32 maximum, so the a and p
  // defaults stay well inside range.
  std::vector<uint8_t> packet(int n = 1920) {
    std::vector<uint8_t> out(static_cast<size_t>(n) * 4);
    for (int k = 0; k < n; ++k, ++n_) {
      const double t = static_cast<double>(n_) / 192000.0;
      // A frequency of 0 or below leaves that channel silent.
      const double l = lf_ > 0 ? std::sin(2 * kPi * lf_ * t) : 0.0;
      const double r = rf_ > 0 ? std::sin(2 * kPi * rf_ * t) : 0.0;
      const double wp = 2 * kPi * 19000 * t;
      // With only leftHz set, l - r equals l, so the 38 kHz term carries the same tone as the sum
      // at the same level a.
      const double mpx = a_ * (l + r) + a_ * (l - r) * std::sin(2 * wp) + p_ * std::sin(wp);
      writeLE<int32_t>(out.data() + 4 * k, static_cast<int32_t>(std::lround(mpx * 2147483647.0)));
    }
    return out;
  }

 private:
  double lf_, rf_, a_, p_;
  long n_ = 0;
};

// Block b is stamped 45000 + b, so the stamp left in a buffer shows which block reached it last.
// With two blocks that stamp is 45001.
void feedIq(TAudioDecoder& e, IqSource& src, int blocks = 1, int pairs = 6500) {
  for (int b = 0; b < blocks; ++b) {
    const auto p = src.packet(pairs);
    e.WriteDataIQ(p.data(), static_cast<int32_t>(p.size()), false, dmphFlat, 45000.0 + b);
  }
}

// Each block is one default packet of 1920 samples.
void feedMpx(TAudioDecoder& e, MpxSource& src, int blocks, bool mono = false, TDeemphasis d = dmphFlat) {
  for (int b = 0; b < blocks; ++b) {
    const auto p = src.packet();
    e.WriteDataMPX(p.data(), static_cast<int32_t>(p.size()), mono, d, 45000.0 + b);
  }
}

// For a steady carrier the discriminator output is the phase step per sample, 2*pi*offset/650000.
// A zero offset gives 0, and 10 kHz gives 0.0967 rad.
TEST(IqPath, DiscriminatorGivesRadiansPerSample) {
  for (double offset : {0.0, 10000.0, -25000.0}) {
    TAudioDecoder e;
    IqSource src(offset);
    feedIq(e, src);
    const auto y = dsptest::samplesOf(*e.GetBuffer(dbANT_IFDemod));
    ASSERT_EQ(y.size(), 6500u);
    EXPECT_EQ(y[0], 0.0f);  // starts from Io = Qo = 0
    for (size_t k = 1; k < y.size(); ++k) ASSERT_NEAR(y[k], 2 * kPi * offset / 650000, 2e-4) << offset << " " << k;
  }
  EXPECT_NEAR(2 * kPi * 10000 / 650000, 0.0967, 5e-5);
}

// In the wide setting, two blocks of 6500 pairs are checked. PCM2f holds 6500 float pairs, which
// is 52000 bytes. Dec1 halves the count to 3250 and GainIN halves it again to 1625. The equal
// buffers show that FIR_I and IQCompensate pass their input through unchanged.
TEST(IqPath, WideSettingBlockSizesAndIdentities) {
  TAudioDecoder e;
  IqSource src(3000, 1000, 40000);
  feedIq(e, src, 2);
  EXPECT_EQ(e.GetBuffer(dbANT_Raw)->SamplesType, ndtSmallInt);
  EXPECT_EQ(e.GetBuffer(dbANT_Raw)->Channels, 2);
  EXPECT_EQ(e.GetBuffer(dbANT_PCM2f)->DataSize, 2 * 6500 * 4);
  EXPECT_EQ(e.GetBuffer(dbANT_PCM2f)->Channels, 2);
  EXPECT_EQ(sampleCount(*e.GetBuffer(dbANT_Dec1)), 3250);
  EXPECT_EQ(sampleCount(*e.GetBuffer(dbANT_GainIN)), 1625);
  EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbANT_FIR_I)), dsptest::samplesOf(*e.GetBuffer(dbANT_If)));
  EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbANT_IQCompensate)), dsptest::samplesOf(*e.GetBuffer(dbANT_Dec2)));
  EXPECT_EQ(e.GetBuffer(dbANT_GainIN)->TimeStamp, 45001.0);
  // A payload that is not a whole number of pairs is cut.
  const auto p = src.packet(6500);
  // 25997 bytes hold 6499 whole 4-byte pairs, and the 3 trailing bytes are dropped.
  e.WriteDataIQ(p.data(), 6500 * 4 - 3, false, dmphFlat, 1.0);
  EXPECT_EQ(sampleCount(*e.GetBuffer(dbANT_If)), 6499);
}

// The peak is 2*pi*75000/650000, about 0.725 rad. Six blocks give the filters time to fill, and
// rms*sqrt(2) recovers the peak of the demodulated sine.
TEST(IqPath, DemodulatesAToneThroughEachIfSetting) {
  // 1 kHz at 75 kHz deviation: 0.725 rad per sample peak at 650 kHz.
  for (TIFBandwidth bw : {ifbwWide, ifbw100, ifbw200}) {
    TAudioDecoder e;
    e.setIFBW(bw);
    IqSource src(0, 1000, 75000);
    feedIq(e, src, 6);
    const auto y = dsptest::samplesOf(*e.GetBuffer(dbANT_GainIN));
    const double peak = 2 * kPi * 75000 / 650000;
    // The equaliser lifts 1 kHz by at most a few hundredths of a dB.
    EXPECT_NEAR(dsptest::rms(y) * std::sqrt(2.0), peak, 0.01 * peak) << bw;
  }
}

TEST(IqPath, ChangingTheIfBandwidthResetsAndTheSameValueKeepsState) {
  TAudioDecoder e;
  IqSource src(5000, 1000, 50000);
  feedIq(e, src, 3);
  const auto before = dsptest::samplesOf(*e.GetBuffer(dbANT_GainIN));
  e.setIFBW(ifbwWide);  // unchanged: nothing happens
  EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbANT_GainIN)), before);
  // MPX power is set just before the change, so the zero checked below can only come from the
  // reset.
  e.MPXPower(1.0);
  e.setIFBW(ifbw100);
  for (int i = 1; i < kDestBufferCount; ++i) {
    const TDataBuffer& b = *e.GetBuffer(i);
    for (int k = 0; k < b.DataBufferSize; ++k) ASSERT_EQ(b.Data[k], 0) << i;
  }
  EXPECT_EQ(e.GetBuffer(dbStereoDecoderIN)->MPXPowerFirstEntry, 0.0);
  EXPECT_EQ(e.GetCoeffs(fpI).size(), 65u);
  EXPECT_EQ(e.GetCoeffs(fpIQCompensate).size(), 141u);
  e.setIFBW(ifbwWide);
  EXPECT_EQ(e.GetCoeffs(fpI), (std::vector<float>{1, 0, 0}));
}

// Each 1920-sample block at 192 kHz comes out as about 1625 samples at 162.5 kHz. The count may
// differ by up to 2 from block to block, and the first two blocks are not checked.
TEST(MpxPath, BlocksOfAbout1625AndSeamless) {
  TAudioDecoder e;
  MpxSource src(1000, 1000);
  std::vector<float> joined;
  for (int b = 0; b < 30; ++b) {
    feedMpx(e, src, 1);
    const auto y = dsptest::samplesOf(*e.GetBuffer(dbMPX_GainIN));
    if (b >= 2) {
      EXPECT_NEAR(static_cast<double>(y.size()), 1625.0, 2.0);
    }
    joined.insert(joined.end(), y.begin(), y.end());
  }
  // Seamless: the 19 kHz pilot, isolated by the pilot filter in the stereo
  // decoder, keeps a steady amplitude over the block joins.
  const auto pilot = dsptest::samplesOf(*e.GetBuffer(dbFIR19));
  double lo = 1e9, hi = 0;
  // Nine samples at 162.5 kHz last about 55 us, just over the 52.6 us pilot period, so every
  // window holds one crest. lo and hi then bound the envelope. A dip at a join would pull lo below
  // 0.09, while hi should match the 0.1 pilot level.
  for (size_t i = 0; i + 9 <= pilot.size(); i += 9) {  // 9 samples: a little over one pilot period
    double m = 0;
    for (size_t k = i; k < i + 9; ++k) m = std::max(m, std::abs(static_cast<double>(pilot[k])));
    lo = std::min(lo, m);
    hi = std::max(hi, m);
  }
  EXPECT_NEAR(hi, 0.1, 0.005);
  EXPECT_GT(lo, 0.09);
  EXPECT_GT(joined.size(), 1625u * 27);
}

struct StereoRun {
  std::vector<float> add, sub, play, delay15;
};

// The source is a 1 kHz tone on the left channel only, with the right silent.
StereoRun runStereo(bool mono, TDestBuffer playSource, int blocks = 30) {
  TAudioDecoder e;
  e.MPX_GainValue = 2.0f;
  e.PlaySource = playSource;
  MpxSource src(1000, 0);
  feedMpx(e, src, blocks, mono);
  return {dsptest::samplesOf(*e.GetBuffer(dbAdd)), dsptest::samplesOf(*e.GetBuffer(dbSub)),
          dsptest::samplesOf(*e.GetBuffer(dbPlaySource)), dsptest::samplesOf(*e.GetBuffer(dbDelay15))};
}

TEST(StereoDecoder, LeftOnlyToneSeparates) {
  const auto r = runStereo(false, dbLRdi);
  const double left = dsptest::rms(r.add), right = dsptest::rms(r.sub);
  // The tone enters the MPX at a = 0.4. The decoded left peak should be 0.8, within 0.02.
  EXPECT_NEAR(left * std::sqrt(2.0), 2 * 0.4, 0.02);  // twice the tone's level in the MPX
  // The right channel must sit more than 30 dB below the left.
  EXPECT_LT(20 * std::log10(right / left), -30.0);
  // The default play source plays each channel at its own level.
  for (size_t i = 0; i < r.add.size(); ++i) {
    // dbLRdi interleaves the sum and difference buffers, each halved, as left and right.
    ASSERT_FLOAT_EQ(r.play[2 * i], r.add[i] / 2) << i;
    ASSERT_FLOAT_EQ(r.play[2 * i + 1], r.sub[i] / 2) << i;
  }
}

// In mono both outputs equal the sum delayed by the 15 path, and play carries half of it on each
// channel.
TEST(StereoDecoder, MonoCarriesDelayedSumOnBothChannels) {
  const auto r = runStereo(true, dbLRdi, 12);
  EXPECT_EQ(r.add, r.sub);
  EXPECT_EQ(r.add, r.delay15);
  for (size_t i = 0; i < r.add.size(); ++i) {
    ASSERT_FLOAT_EQ(r.play[2 * i], r.delay15[i] / 2);
    ASSERT_FLOAT_EQ(r.play[2 * i + 1], r.delay15[i] / 2);
  }
}

TEST(StereoDecoder, PlaySourceChoices) {
  {
    TAudioDecoder e;
    // With the decoder input chosen as play source, each input sample is halved and written twice,
    // so play is twice as long as the input.
    e.PlaySource = dbStereoDecoderIN;
    MpxSource src(1000, 500);
    feedMpx(e, src, 3);
    const auto in = dsptest::samplesOf(*e.GetBuffer(dbStereoDecoderIN));
    const auto play = dsptest::samplesOf(*e.GetBuffer(dbPlaySource));
    ASSERT_EQ(play.size(), 2 * in.size());
    for (size_t i = 0; i < in.size(); ++i) {
      ASSERT_EQ(play[2 * i], in[i] / 2);
      ASSERT_EQ(play[2 * i + 1], in[i] / 2);
    }
  }
  {
    TAudioDecoder e;
    MpxSource src(1000, 500);
    feedMpx(e, src, 2);
    const auto last = dsptest::samplesOf(*e.GetBuffer(dbPlaySource));
    // None of these three sources changes the play buffer, which keeps the last block decoded
    // before the switch.
    for (TDestBuffer none : {dbDummy, dbMPX_Raw, dbLoudness}) {
      e.PlaySource = none;
      feedMpx(e, src, 1);
      EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbPlaySource)), last) << int(none);
    }
  }
}

TEST(StereoDecoder, AlignmentDelaysStartWithZeros) {
  TAudioDecoder e;
  MpxSource src(1000, 0);
  feedMpx(e, src, 1);
  const auto fir15 = dsptest::samplesOf(*e.GetBuffer(dbFIR15));
  const auto d15 = dsptest::samplesOf(*e.GetBuffer(dbDelay15));
  const auto d2353 = dsptest::samplesOf(*e.GetBuffer(dbDelay2353));
  const auto fir2353 = dsptest::samplesOf(*e.GetBuffer(dbFIR2353));
  ASSERT_GT(d15.size(), 300u);
  // Delay15 puts 275 zeros ahead of FIR15's output, and Delay2353 puts 50 zeros ahead of FIR2353's
  // output.
  for (size_t i = 0; i < 275; ++i) ASSERT_EQ(d15[i], 0.0f) << i;
  for (size_t i = 275; i < d15.size(); ++i) ASSERT_EQ(d15[i], fir15[i - 275]) << i;
  for (size_t i = 0; i < 50; ++i) ASSERT_EQ(d2353[i], 0.0f) << i;
  for (size_t i = 50; i < d2353.size(); ++i) ASSERT_EQ(d2353[i], fir2353[i - 50]) << i;
  // The regenerated carrier has unit peak once the AGC has the pilot.
  feedMpx(e, src, 12);
  e.MinMaxAvg(dbFIR38);
  EXPECT_NEAR(e.GetBuffer(dbFIR38)->VMaxAbs, 1.0f, 0.02f);
}

TEST(StereoDecoder, AgcKeepsTheSmallestGainOfTheLast32Blocks) {
  TAudioDecoder e;
  TAGCContext agc;
  // Each call writes a two-sample block whose largest magnitude is peak. Clearing MMADone makes
  // AGC compute the peak afresh, and the block is routed from Mul19 to AGC.
  auto block = [&](float peak) {
    dsptest::setSamples(*e.GetBuffer(dbMul19), {peak, -peak / 2});
    e.GetBuffer(dbMul19)->MMADone = 0;
    e.SetBuffers(dbMul19, dbDummy, dbAGC);
    e.AGC(agc, 1.0f);
  };
  e.ResetBuffersMMA();
  block(0.0f);  // nothing yet: the gain stays
  EXPECT_EQ(agc.agc_gain, 0.0f);
  EXPECT_EQ(agc.agc_loop, 0);
  // Gain is 1/peak, so a peak of 0.5 gives 2, and the first sample 0.5*2 becomes 1.
  block(0.5f);
  EXPECT_FLOAT_EQ(agc.agc_gain, 2.0f);
  EXPECT_FLOAT_EQ(floats(*e.GetBuffer(dbAGC))[0], 1.0f);
  // A peak of 1 gives a gain of 1/1.
  block(1.0f);  // a rising pilot lowers the gain at once
  EXPECT_FLOAT_EQ(agc.agc_gain, 1.0f);
  int blocks = 0;
  // The loop stops once the gain reaches 1/0.25 = 4. The 100-block cap keeps a failing AGC from
  // looping forever.
  while (agc.agc_gain < 4.0f && blocks < 100) {
    block(0.25f);
    ++blocks;
  }
  // The held peak lasts 8 blocks (7 more after the loud one), then the
  // smaller gains take 32 blocks to leave the ring.
  EXPECT_EQ(blocks, 7 + 32);
  EXPECT_FLOAT_EQ(agc.agc_gain, 4.0f);
}

// Two blocks on each path come first. After them, three more per path must not add to the sample
// allocation counter.
TEST(Engine, BlocksAllocateNothingAfterStartUp) {
  for (TIFBandwidth bw : {ifbwWide, ifbw100}) {
    TAudioDecoder e;
    e.setIFBW(bw);
    e.PlaySource = dbStereoDecoderIN;
    IqSource iq(0, 1000, 50000);
    MpxSource mpx(1000, 0);
    feedIq(e, iq, 2);
    feedMpx(e, mpx, 2);
    const uint64_t before = sampleAllocations();
    feedIq(e, iq, 3);
    feedMpx(e, mpx, 3);
    EXPECT_EQ(sampleAllocations(), before) << bw;
  }
}

TEST(Deemphasis, MinusThreeDecibelsAtTheCornerAndUnityAtDc) {
  struct Case {
    TDeemphasis d;
    double corner;
  };
  // The corners are 1/(2*pi*tau), so 50 us gives about 3183 Hz and 75 us gives about 2122 Hz.
  for (const Case c : {Case{dmph50, 3183}, Case{dmph75, 2122}}) {
    auto gainAt = [&](double f) {
      TAudioDecoder e;
      TDeemphasisContext ctx;
      std::vector<float> y;
      // Twenty blocks of 1625 samples at 162.5 kHz let the filter settle before the last block is
      // measured.
      for (int b = 0; b < 20; ++b) {
        dsptest::setSamples(*e.GetBuffer(dbAdd), dsptest::tone(1625, f, 162500, 0.5, 0, b * 1625));
        e.SetBuffers(dbAdd, dbDummy, dbDmphL);
        e.Deemphasis(c.d, ctx);
        y = dsptest::samplesOf(*e.GetBuffer(dbDmphL));
      }
      // The gain is the output over the input amplitude of 0.5. For DC it uses the last output
      // sample, and for a tone it uses the peak taken from rms.
      return f == 0 ? y.back() / 0.5 : dsptest::rms(y) * std::sqrt(2.0) / 0.5;
    };
    EXPECT_NEAR(20 * std::log10(gainAt(c.corner)), -3.0, 0.05) << c.corner;
    // A constant settles to unity gain.
    TAudioDecoder e;
    TDeemphasisContext ctx;
    for (int b = 0; b < 5; ++b) {
      dsptest::setSamples(*e.GetBuffer(dbAdd), std::vector<float>(1625, 0.5f));
      e.SetBuffers(dbAdd, dbDummy, dbDmphL);
      e.Deemphasis(c.d, ctx);
    }
    // Sample 1624 is the end of the fifth block.
    EXPECT_NEAR(floats(*e.GetBuffer(dbDmphL))[1624], 0.5f, 1e-3f);
  }
  // Flat copies.
  TAudioDecoder e;
  TDeemphasisContext ctx;
  const auto x = dsptest::tone(100, 5000, 162500, 0.3);
  dsptest::setSamples(*e.GetBuffer(dbAdd), x);
  e.SetBuffers(dbAdd, dbDummy, dbDmphL);
  e.Deemphasis(dmphFlat, ctx);
  // Flat de-emphasis must copy the samples exactly.
  EXPECT_EQ(dsptest::samplesOf(*e.GetBuffer(dbDmphL)), x);
}

}  // namespace
}  // namespace zk
