// What the oscilloscope decides without a widget: sources, scales, bounds
// and the drawing of one block into triggered traces and the history.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/endian.h"
#include "data/meters/visual_value.h"
#include "sample_block.h"
#include "views/tabs/scope/scope_rules.h"

namespace zk::views {
namespace {

TCalibration calibration(float k) {
  TCalibration c{};
  for (float TCalibration::*f :
       {&TCalibration::kMPX, &TCalibration::kRDS, &TCalibration::kPILOT, &TCalibration::kLPR,
        &TCalibration::kLMR, &TCalibration::kLEFT, &TCalibration::kRIGHT})
    c.*f = k;
  return c;
}

TEST(ScopeRules, EverySampleTypeAndNaNAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    TSamplesDataType type;
    std::vector<uint8_t> raw;
    std::vector<double> want;
  } cases[] = {
      {"u8", ndtByte, {0, 200, 255}, {0, 200, 255}},
      {"s16", ndtSmallInt, {0x00, 0x80, 0xFF, 0x7F, 0x02, 0x00}, {-32768, 32767, 2}},
      {"s32", ndtLongInt, {0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0, 0, 0}, {-1, 5}},
      {"float", ndtSingle, {}, {1.5, 0, -2}},
  };
  for (float f : {1.5f, nan, -2.0f}) {
    uint8_t b[4];
    writeLE<float>(b, f);
    cases[3].raw.insert(cases[3].raw.end(), b, b + 4);
  }
  for (Case& c : cases) {
    test::SampleBlock block(dbDmphL, c.raw, c.type, 1);
    TScopeDraw draw;
    draw.scale.k1 = 1;
    TScopeTraces t;
    TCustomSignalHistory h;
    ASSERT_TRUE(DrawScopeBlock(block.b, draw, t, h)) << c.name;
    EXPECT_EQ(t.y1, c.want) << c.name;
    EXPECT_EQ(t.samples, static_cast<int>(c.want.size())) << c.name;
    // A block carries 10 ms.
    EXPECT_DOUBLE_EQ(t.perMs, c.want.size() / 10.0) << c.name;
  }
  test::SampleBlock unknown(dbDmphL, std::vector<uint8_t>(8), static_cast<TSamplesDataType>(9), 1);
  TScopeTraces t;
  TCustomSignalHistory h;
  EXPECT_FALSE(DrawScopeBlock(unknown.b, {}, t, h));
  test::SampleBlock noChannel(dbDmphL, std::vector<float>{1, 2}, 0);
  EXPECT_FALSE(DrawScopeBlock(noChannel.b, {}, t, h));
  EXPECT_EQ(h.GetSamplesCount(TSignalType::stRAW), 0);
}

TEST(ScopeRules, ScalesInKHzOrPercent) {
  const TCalibration cal = calibration(0.5f);
  TConfigData cfg{};
  cfg.APP_MPXUnits = TMPXUnit::mpxuPERC;
  const TScopeScale mpx = ScopeScale(*FindScopeSource(dbStereoDecoderIN), &cal, &cfg);
  EXPECT_TRUE(mpx.percent);
  EXPECT_STREQ(ScopeTitle(mpx), "%");
  // A raw sample of 1 / kMPX is full deviation: 100 %.
  EXPECT_NEAR(mpx.k1 * (1 / 0.5), 100.0, 1e-9);
  EXPECT_EQ(mpx.k2, 75.0);
  // Only the source's own switch counts.
  const TScopeScale pilot = ScopeScale(*FindScopeSource(dbFIR19), &cal, &cfg);
  EXPECT_FALSE(pilot.percent);
  EXPECT_STREQ(ScopeTitle(pilot), "kHz");
  EXPECT_DOUBLE_EQ(pilot.k1, 37.5);
  TCalibration lr = calibration(0.5f);
  lr.kRIGHT = 2.0f;
  const TScopeScale stereo = ScopeScale(*FindScopeSource(dbLRdi), &lr, nullptr);
  EXPECT_DOUBLE_EQ(stereo.k1, 37.5);
  EXPECT_DOUBLE_EQ(stereo.k2, 150.0);
  // Factors that are no gain count as 1.
  for (float k : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    const TCalibration bad = calibration(k);
    EXPECT_EQ(ScopeScale(*FindScopeSource(dbDmphL), &bad, nullptr).k1, 75.0) << k;
  }
}

TEST(ScopeRules, SourcesByBufferAndBounds) {
  EXPECT_STREQ(FindScopeSource(dbLRdi)->name, "Stereo");
  EXPECT_STREQ(FindScopeSource(dbLRdi + 256)->name, "Stereo");  // compared as a byte
  EXPECT_EQ(FindScopeSource(dbANT_PCM2f), nullptr);
  EXPECT_EQ(ScopeSourceIndex(dbFIR57), 2);

  TVisualValueList defs = CopyDefaultVisualValues();
  TVisualValueB* m = FindVisualValue(&defs, 106);
  ASSERT_NE(m, nullptr);
  m->MinValue = -120;
  m->MaxValue = 30;
  const TMinMaxRect pilot = ScopePredefinedBounds(*FindScopeSource(dbFIR19), &defs);
  EXPECT_EQ(pilot.MinX, 0);
  EXPECT_EQ(pilot.MaxX, 5);
  EXPECT_EQ(pilot.MinY, -120);
  EXPECT_EQ(pilot.MaxY, 120);
  const TMinMaxRect none = ScopePredefinedBounds(*FindScopeSource(dbDmphL), nullptr);
  EXPECT_EQ(none.MaxX, 10);
  EXPECT_EQ(none.MinY, -100);
  EXPECT_EQ(none.MaxY, 100);
}

// One channel of a few periods of a ramp from -1 to 1 and back.
std::vector<float> triangle(int n, int period) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) {
    const double ph = double(i % period) / period;
    out.push_back(static_cast<float>(ph < 0.5 ? -1 + 4 * ph : 3 - 4 * ph));
  }
  return out;
}

TEST(ScopeRules, TriggerPicksTheStartOfTheTraces) {
  test::SampleBlock block(dbDmphL, triangle(100, 20), 1);
  TScopeDraw draw;
  draw.scale.k1 = 75;
  draw.trigger = TScopeTrigger::Rise;
  draw.level = 0.5 * 75;  // display units: raw 0.5
  TScopeTraces t;
  TCustomSignalHistory h;
  ASSERT_TRUE(DrawScopeBlock(block.b, draw, t, h));
  EXPECT_GT(t.trigger, 0);
  EXPECT_EQ(t.x1.front(), 0.0);
  EXPECT_EQ(t.y1.size(), size_t(100 - t.trigger));
  EXPECT_GE(t.y1.front(), 0.5 * 75);
  // The history keeps the whole untriggered block.
  EXPECT_EQ(h.GetSamplesCount(TSignalType::stRAW), 100);

  // A level no sample reaches: both traces from sample 0.
  draw.level = 2 * 75;
  ASSERT_TRUE(DrawScopeBlock(block.b, draw, t, h));
  EXPECT_EQ(t.trigger, 0);
  EXPECT_EQ(t.y1.size(), 100u);

  // "Ch 2" on a one-channel source searches channel 1 with level / 75 (K2 = 1),
  // although channel 1 is shown in percent.
  draw.scale.k1 = 1000;
  draw.scale.k2 = 75;
  draw.triggerOnCh2 = true;
  draw.level = 0.5 * 75;
  TScopeTraces t2;
  ASSERT_TRUE(DrawScopeBlock(block.b, draw, t2, h));
  TScopeDraw ch1 = draw;
  ch1.triggerOnCh2 = false;
  ch1.scale.k1 = 75;
  TScopeTraces t1;
  ASSERT_TRUE(DrawScopeBlock(block.b, ch1, t1, h));
  EXPECT_EQ(t2.trigger, t1.trigger);
  EXPECT_GT(t2.trigger, 0);
}

TEST(ScopeRules, HiddenChannelOneStillFeedsTheHistory) {
  std::vector<float> lr;
  for (int i = 0; i < 40; ++i) {
    lr.push_back(1.0f);   // left
    lr.push_back(-1.0f);  // right
  }
  test::SampleBlock block(dbLRdi, lr, 2);
  TScopeDraw draw;
  draw.scale = {75, 150, false};
  draw.ch1 = false;
  TScopeTraces t;
  TCustomSignalHistory h;
  ASSERT_TRUE(DrawScopeBlock(block.b, draw, t, h));
  EXPECT_TRUE(t.x1.empty());
  EXPECT_EQ(t.y2, std::vector<double>(40, -150.0));
  EXPECT_EQ(h.GetSamplesCount(TSignalType::stRAW), 40);
  // Both channels at each X: the extremes cover them.
  EXPECT_EQ(h.MinMax().MaxY, 75.0);
  EXPECT_EQ(h.MinMax().MinY, -150.0);
  // Channel 2 hidden: only channel 1 reaches the history.
  TCustomSignalHistory h1;
  draw.ch1 = true;
  draw.ch2 = false;
  ASSERT_TRUE(DrawScopeBlock(block.b, draw, t, h1));
  EXPECT_TRUE(t.y2.empty());
  EXPECT_EQ(h1.MinMax().MinY, 75.0);
}

}  // namespace
}  // namespace zk::views
