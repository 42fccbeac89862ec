// What the FFT tab decides without a widget: bin positions, sources and
// stored choices, feeding a block to the transform, axis texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sample_block.h"
#include "views/tabs/common/chart_markers.h"
#include "views/tabs/fft/fft_rules.h"

namespace zk::views {
namespace {

TEST(FFTRules, BinPositions) {
  constexpr int n = 4096;
  constexpr double fs = 409.6;  // kHz
  struct Case {
    int k;
    bool complex;
    double x;
  } cases[] = {
      {0, true, 0.0},
      {1, true, fs / n},
      {n - 1, true, -fs / n},
      {n / 2, true, -fs / 2},
      {n / 2 - 1, true, fs / 2 - fs / n},
      {0, false, 0.0},
      {1, false, fs / n},
      {n / 2 - 1, false, fs / 2 - fs / n},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(FFTBinX(c.k, n, fs, c.complex), c.x) << c.k << " " << c.complex;
}

TEST(FFTRules, SpectrumIsWrittenOverThePreviousOneAndSortedOnce) {
  TCustomSignalHistory h;
  WriteSpectrum(h, {1, 2, 3, 4}, 4, 4.0, true, 10.0, -20.0);
  ASSERT_EQ(h.GetSamplesCount(TSignalType::stRAW), 4);
  // Sorted by X: -2 (bin 2), -1 (bin 3), 0, +1.
  const double xs[] = {-2, -1, 0, 1}, ys[] = {13, 14, 11, 12};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(h.GetSample(i, TSignalType::stRAW)->X, xs[i]);
    EXPECT_DOUBLE_EQ(h.GetSample(i, TSignalType::stRAW)->Y, ys[i]);
  }
  WriteSpectrum(h, {5, 6, 7, 8}, 4, 4.0, true, 0.0, -20.0);
  EXPECT_EQ(h.GetSamplesCount(TSignalType::stRAW), 4);
  EXPECT_DOUBLE_EQ(h.GetSample(0, TSignalType::stRAW)->Y, 7);
}

// Digital silence leaves the transform's bins without a level: they are
// written as the floor of the source's range (without the offset, which is
// in the range already), a reading at the bottom of the scale that the
// averages take like any other, never a gap.
TEST(FFTRules, BinsWithoutALevelAreWrittenAsTheFloor) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TCustomSignalHistory h;
  h.SetAverage(1);
  WriteSpectrum(h, {nan, nan, nan, nan}, 8, 8.0, false, 5.0, -90.0);
  ASSERT_EQ(h.GetSamplesCount(TSignalType::stRAW), 4);
  for (TSignalType t : {TSignalType::stRAW, TSignalType::stAverage, TSignalType::stMinimum, TSignalType::stMaximum})
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h.GetSample(i, t)->Y, -90.0) << int(t) << " " << i;
  // A level among them keeps its own value; the average of a silent pass
  // and a level is a number.
  WriteSpectrum(h, {-40.0, nan, nan, nan}, 8, 8.0, false, 0.0, -90.0);
  EXPECT_EQ(h.GetSample(0, TSignalType::stRAW)->Y, -40.0);
  EXPECT_EQ(h.GetSample(1, TSignalType::stRAW)->Y, -90.0);
  EXPECT_DOUBLE_EQ(h.GetSample(0, TSignalType::stAverage)->Y, -65.0);
  EXPECT_EQ(h.MinY(), -90.0);
  EXPECT_EQ(h.MaxY(), -40.0);
}

TEST(FFTRules, SourcesAndStoredChoices) {
  auto names = [](bool mpx) {
    std::vector<std::string> out;
    for (const TFFTSourceDef* d : FFTSourceList(mpx)) out.emplace_back(d->name);
    return out;
  };
  EXPECT_EQ(names(false), (std::vector<std::string>{"IF", "MPX", "Left", "Right"}));
  EXPECT_EQ(names(true), (std::vector<std::string>{"MPX", "Left", "Right"}));
  const TBufferMap map = MakeBufferMap(FFTSourceList(true));
  EXPECT_EQ(BufferIndex(map, dbDmphR), 2);
  for (int32_t stored : {int32_t(dbANT_PCM2f), 200, 65, -1, int32_t(dbFIR57)})
    EXPECT_EQ(BufferIndex(map, stored), 0);
  EXPECT_EQ(IndexOrFirst(5, 6), 5);
  for (int32_t stored : {6, 9, -1}) EXPECT_EQ(IndexOrFirst(stored, 6), 0);
  for (float k :
       {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    EXPECT_EQ(GainFactor(k), 1.0) << k;
  EXPECT_EQ(GainFactor(0.5f), 0.5);
}

TEST(FFTRules, FeedRearrangesIQAndTakesTheFirstChannel) {
  std::vector<float> work;
  // I values then Q values: pairs of (Q, I).
  test::SampleBlock iq(dbANT_PCM2f, {1, 2, 3, 10, 20, 30}, 2);
  EXPECT_EQ(FFTFeedSamples(iq.b, true, work), (std::vector<float>{10, 1, 20, 2, 30, 3}));
  test::SampleBlock stereo(dbLRdi, {1, -1, 2, -2, 3, -3}, 2);
  EXPECT_EQ(FFTFeedSamples(stereo.b, false, work), (std::vector<float>{1, 2, 3}));
  test::SampleBlock mono(dbStereoDecoderIN, {4, 5}, 1);
  EXPECT_EQ(FFTFeedSamples(mono.b, false, work), (std::vector<float>{4, 5}));
  // No channel, or less than one sample per channel: ignored.
  test::SampleBlock none(dbStereoDecoderIN, {4, 5}, 0);
  EXPECT_TRUE(FFTFeedSamples(none.b, false, work).empty());
  test::SampleBlock short3(dbLRdi, {4}, 2);
  EXPECT_TRUE(FFTFeedSamples(short3.b, false, work).empty());
  EXPECT_DOUBLE_EQ(BlockRateKHz(1920 * 4, 1), 192.0);
  EXPECT_EQ(BlockRateKHz(1920 * 4, 0), 0.0);
}

TEST(FFTRules, AxisLabels) {
  EXPECT_EQ(FFTAxisLabel(0, "kHz", true, 10180), "101.80 MHz");
  EXPECT_EQ(FFTAxisLabel(-1e-12, "kHz", true, 10180), "101.80 MHz");
  EXPECT_EQ(FFTAxisLabel(50, "kHz", true, 10180), "50 kHz");
  EXPECT_EQ(FFTAxisLabel(-150, "kHz", true, 10180), "-150 kHz");
  EXPECT_EQ(FFTAxisLabel(0, "kHz", false, 10180), "0 kHz");
  EXPECT_EQ(FFTAxisLabel(12.5, "kHz", false, 0), "12.5 kHz");
  EXPECT_EQ(FormatAxisNumber(0.12345, 3), "0.123");
  EXPECT_EQ(FormatAxisNumber(-20, 1), "-20");
}

TEST(FFTRules, MarkerBalloonGoesBelowItsPointOnlyWhereAboveLeavesThePlot) {
  // A box 20 px high: with the 30 px leader it reaches 50 px from its point.
  constexpr int top = 25, bottom = 325, box = 20;
  struct Case {
    int pointY;
    bool up;
  } cases[] = {
      {200, true},            // room above
      {top + 50, true},       // just room above
      {top + 49, false},      // a pixel short: below, where there is room
      {top, false},           // at the top edge
      {bottom - 10, true},    // near the bottom: above
  };
  for (const Case& c : cases) EXPECT_EQ(MarkerBalloonUp(c.pointY, box, top, bottom), c.up) << c.pointY;
  // A plot too low for the box either way keeps it above.
  EXPECT_TRUE(MarkerBalloonUp(40, box, 25, 80));
}

}  // namespace
}  // namespace zk::views
