// Loudness (K-weighting, momentary, short-term, gated long-term), MPX power
// and the scope trigger.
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

TEST(KWeighting, At48kHzGivesThePublishedCoefficients) {
  TBiquadCoeffs shelf, hp;
  TAudioDecoder::kWeighting(48000.0, shelf, hp);
  EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-9);
  EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-9);
  EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-9);
  EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-9);
  EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-9);
  EXPECT_EQ(hp.b0, 1.0);
  EXPECT_EQ(hp.b1, -2.0);
  EXPECT_EQ(hp.b2, 1.0);
  EXPECT_NEAR(hp.a1, -1.99004745483398, 1e-9);
  EXPECT_NEAR(hp.a2, 0.99007225036621, 1e-9);
}

// Drives the loudness stage with a stereo programme at 162.5 kHz: segments of
// a 1 kHz sine at the given dBFS (peak) and duration, in 10 ms blocks, as
// EBU Tech 3341 describes its minimum-requirement signals.
struct Segment {
  double dbfs, seconds;
};

class LoudnessRun {
 public:
  explicit LoudnessRun(int periodSeconds = 120) { e.loudnessPeriod = periodSeconds; }

  void play(const std::vector<Segment>& segs) {
    for (const auto& s : segs) {
      const long end = n_ + std::lround(s.seconds * 162500);
      const double amp = std::pow(10.0, s.dbfs / 20);
      while (n_ < end) {
        const int len = static_cast<int>(std::min<long>(1625 - fill_, end - n_));
        for (int i = 0; i < len; ++i, ++n_)
          block_[static_cast<size_t>(fill_ + i)] = static_cast<float>(amp * period_[static_cast<size_t>(n_ % 325)]);
        fill_ += len;
        if (fill_ == 1625) flush();
      }
    }
  }
  double momentary() const { return e.GetBuffer(dbLoudness)->FPeakMax; }
  double shortTerm() const { return e.GetBuffer(dbLoudness)->FPeakMin; }
  double longTerm() const { return e.GetBuffer(dbLoudness)->FAvgValue; }

  TAudioDecoder e;

 private:
  void flush() {
    dsptest::setSamples(*e.GetBuffer(dbDmphL), block_);
    dsptest::setSamples(*e.GetBuffer(dbDmphR), block_);
    e.Loudness();
    fill_ = 0;
  }
  std::vector<float> block_ = std::vector<float>(1625);
  // 1 kHz repeats exactly every 325 samples (two periods) at 162.5 kHz.
  std::vector<double> period_ = [] {
    std::vector<double> p(325);
    for (size_t i = 0; i < p.size(); ++i) p[i] = std::sin(2 * kPi * 1000 * static_cast<double>(i) / 162500.0);
    return p;
  }();
  int fill_ = 0;
  long n_ = 0;
};

TEST(Loudness, EbuMinimumRequirementCases) {
  struct Case {
    const char* name;
    std::vector<Segment> programme;
    double momentaryAndShort;  // NaN: not checked (the level changes at the end)
    double gated;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"case 1", {{-23, 20}}, -23.0, -23.0},
      {"case 2", {{-33, 20}}, -33.0, -33.0},
      {"case 3", {{-36, 10}, {-23, 60}, {-36, 10}}, nan, -23.0},
      {"case 4", {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, nan, -23.0},
      {"case 5", {{-26, 20}, {-20, 20.1}, {-26, 20}}, nan, -23.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoudnessRun run;
    run.play(c.programme);
    if (!std::isnan(c.momentaryAndShort)) {
      EXPECT_NEAR(run.momentary(), c.momentaryAndShort, 0.1);
      EXPECT_NEAR(run.shortTerm(), c.momentaryAndShort, 0.1);
    }
    EXPECT_NEAR(run.longTerm(), c.gated, 0.1);
  }
}

TEST(Loudness, FullScaleSineReadsZeroAndWeightsApply) {
  LoudnessRun run(10);
  run.play({{0.0, 1.0}});
  EXPECT_NEAR(run.momentary(), 0.0, 0.1);
  // kLeft = kRight = 0.5 lowers everything by 6 dB.
  LoudnessRun half(10);
  half.e.kLeft = half.e.kRight = 0.5f;
  half.play({{0.0, 1.0}});
  EXPECT_NEAR(half.momentary(), 20 * std::log10(0.5), 0.1);
  EXPECT_EQ(sampleCount(*half.e.GetBuffer(dbLoud_RIIRB)), 1625);
}

TEST(Loudness, MissingValuesAreNaN) {
  LoudnessRun run(10);
  EXPECT_TRUE(std::isnan(run.momentary()));
  EXPECT_TRUE(std::isnan(run.shortTerm()));
  EXPECT_TRUE(std::isnan(run.longTerm()));
  run.play({{-20, 0.3}});  // three 100 ms updates: no full 400 ms block yet
  EXPECT_TRUE(std::isnan(run.momentary()));
  EXPECT_TRUE(std::isnan(run.shortTerm()));
  run.play({{-20, 0.1}});
  EXPECT_NEAR(run.momentary(), -20.0, 0.1);
  EXPECT_FALSE(std::isnan(run.shortTerm()));
  EXPECT_FALSE(std::isnan(run.longTerm()));

  // Silence: nothing passes the absolute gate, and below it the momentary
  // and short-term loudness have no value either (not -240 LKFS).
  LoudnessRun quiet(10);
  quiet.play({{-200, 2.0}});
  EXPECT_TRUE(std::isnan(quiet.longTerm()));
  EXPECT_TRUE(std::isnan(quiet.momentary()));
  EXPECT_TRUE(std::isnan(quiet.shortTerm()));
  // Just above the gate a reading is a value.
  quiet.play({{-68, 4.0}});
  EXPECT_NEAR(quiet.momentary(), -68.0, 0.2);
  EXPECT_NEAR(quiet.shortTerm(), -68.0, 0.2);

  // A restart, by request or by a new period, clears the values.
  run.e.resetLoudness = true;
  run.play({{-20, 0.1}});
  EXPECT_TRUE(std::isnan(run.momentary()));
  run.play({{-20, 0.5}});
  EXPECT_NEAR(run.momentary(), -20.0, 0.1);
  run.e.loudnessPeriod = 20;
  run.play({{-20, 0.1}});
  EXPECT_TRUE(std::isnan(run.momentary()));
}

TEST(Loudness, EngineResetLeavesTheMeasurementRunning) {
  LoudnessRun run(10);
  run.play({{-20, 1.0}});
  run.e.ResetBuffersMMA();
  EXPECT_TRUE(std::isnan(run.longTerm()));  // published values wait for the next update
  run.play({{-20, 0.1}});
  EXPECT_NEAR(run.momentary(), -20.0, 0.1);  // no restart: no partial block
}

TEST(Loudness, LongTermTracksThePeriodWindow) {
  LoudnessRun run(10);
  run.play({{-30, 12}, {-20, 10.4}});
  EXPECT_NEAR(run.longTerm(), run.momentary(), 0.05);  // the window holds only the new level
  EXPECT_NEAR(run.longTerm(), -20.0, 0.1);
}

TEST(MpxPower, FirstValueAfter6000BlocksThenEvery1000) {
  TAudioDecoder e;
  TDataBuffer& in = *e.GetBuffer(dbStereoDecoderIN);
  // 19 kHz peak deviation (75 kHz = 1.0): 190 whole periods per 1625 samples.
  dsptest::setSamples(in, dsptest::tone(1625, 19000, 162500, 19.0 / 75.0));
  TSumContext block;
  e.SetBuffers(dbStereoDecoderIN, dbDummy, dbDummy);
  e.Sum(block);
  std::vector<int> ready;
  double firstValid = 0;
  for (int b = 1; b <= 9100; ++b) {
    in.TimeStamp = 45000.0 + b;
    e.MPXPower(block.Sum);
    if (in.MPXPowerReady) {
      ready.push_back(b);
      EXPECT_NEAR(in.MPXPowerSum, 6000 * block.Sum, 1e-6 * 6000 * block.Sum);
      EXPECT_NEAR(10 * std::log10(in.MPXPowerSum / kMpxPowerReference), 0.0, 0.1);
      if (firstValid == 0) firstValid = in.MPXPowerFirstValidEntry;
    }
  }
  EXPECT_EQ(ready, (std::vector<int>{6001, 7001, 8001, 9001}));
  EXPECT_EQ(in.MPXPowerFirstEntry, 45001.0);
  EXPECT_EQ(firstValid, 45000.0 + 6001);
  e.ResetBuffersMMA();
  in.TimeStamp = 46000.0;
  e.MPXPower(block.Sum);
  EXPECT_FALSE(in.MPXPowerReady);
  EXPECT_EQ(in.MPXPowerFirstEntry, 46000.0);
  EXPECT_EQ(in.MPXPowerFirstValidEntry, 0.0);
}

TEST(MpxPower, TheStereoDecoderAccountsEveryBlock) {
  TAudioDecoder e;
  std::vector<uint8_t> packet(1920 * 4);
  for (int i = 0; i < 1920; ++i)
    writeLE<int32_t>(packet.data() + 4 * i, static_cast<int32_t>(1e9 * std::sin(2 * kPi * 19000 * i / 192000.0)));
  e.WriteDataMPX(packet.data(), static_cast<int32_t>(packet.size()), false, dmphFlat, 45123.5);
  e.WriteDataMPX(packet.data(), static_cast<int32_t>(packet.size()), false, dmphFlat, 45124.5);
  EXPECT_EQ(e.GetBuffer(dbStereoDecoderIN)->MPXPowerFirstEntry, 45123.5);
  EXPECT_FALSE(e.GetBuffer(dbStereoDecoderIN)->MPXPowerReady);
}

TEST(FindTrigger, Cases) {
  TDataBuffer b;
  initDataBuffer(b, dbFIR15);
  // Two periods of a sine, 40 samples each, starting at phase 0.1 rad past zero.
  dsptest::setSamples(b, dsptest::tone(80, 1, 40, 1.0, 0.1));
  // The first upward crossing after sample 0 lies between 39 and 40; it is
  // confirmed by the downward crossing near 59.
  EXPECT_EQ(TAudioDecoder::FindTrigger(b, 0.0, 0, 0, 0, 1), 40);
  // Falling: crossing near 20 needs a later rising crossing (at 40).
  EXPECT_EQ(TAudioDecoder::FindTrigger(b, 0.0, 1, 0, 0, 1), 20);
  // A minimum distance longer than half a period finds nothing.
  EXPECT_EQ(TAudioDecoder::FindTrigger(b, 0.0, 0, 25, 0, 1), 0);
  // A level above the peak is never crossed.
  EXPECT_EQ(TAudioDecoder::FindTrigger(b, 1.5, 0, 0, 0, 1), 0);
  // A value difference requirement: the crossings' values differ by little.
  EXPECT_EQ(TAudioDecoder::FindTrigger(b, 0.0, 0, 0, 1.0, 1), 0);

  // One frame: nothing to compare.
  dsptest::setSamples(b, {0.5f});
  EXPECT_EQ(TAudioDecoder::FindTrigger(b, 0.0, 0, 0, 0, 1), 0);

  // 16-bit stereo, trigger on the second channel (a ramp up then down).
  std::vector<int16_t> frames;
  for (int j = 0; j < 10; ++j) {
    frames.push_back(0);
    frames.push_back(static_cast<int16_t>(j < 5 ? j * 100 : (9 - j) * 100));
  }
  ReallocBuffer(&b, static_cast<int32_t>(frames.size() * 2));
  for (size_t i = 0; i < frames.size(); ++i) writeLE<int16_t>(b.Data + 2 * i, frames[i]);
  b.SamplesType = ndtSmallInt;
  b.Channels = 2;
  EXPECT_EQ(TAudioDecoder::FindTrigger(b, 150.0, 0, 0, 0, 2), 2);
  EXPECT_EQ(TAudioDecoder::FindTrigger(b, 150.0, 0, 0, 0, 1), 0);  // the first channel is flat
  FreeBuffer(&b);
}

}  // namespace
}  // namespace zk
