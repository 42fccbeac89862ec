#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/chart/chart_ops.h"
#include "support/fake_chart.h"

namespace zk {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ChartOpsTest, ZoomChartAddsMarginsAndOrdersReversedRanges) {
  testing::FakeChart chart;
  chart::ZoomChart(chart, 10, 20, 0, 50, 0.1, 0.2);
  EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -10);
  EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 60);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 9);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 21);
  // A reversed data range still gives axes whose ends are in order.
  chart::ZoomChart(chart, 20, 10, 50, 0, 0.1, 0.2);
  EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -10);
  EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 60);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 9);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 21);
}

TEST(ChartOpsTest, CenterChartKeepsTheSpans) {
  testing::FakeChart chart;  // bottom 0..1000, left 0..100
  chart::CenterChart(chart, 400, 500, 10, 30);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), -50);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 950);
  EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -30);
  EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 70);
  chart::CenterChart(chart, 1900, 2100, -30, -10);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 1500);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 2500);
  EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -70);
  EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 30);
}

TEST(ChartOpsTest, AutoZoomLeavesEmptyOrUndefinedRangesAlone) {
  testing::FakeChart chart;
  chart::AutoZoom(chart, TMinMaxRect{10, 20, -1, 3}, 0.1, 0.25, 2.0, 1.0);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 18);  // 20..40 widened by 2
  EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 42);
  EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -2);
  EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 4);
  testing::FakeChart still;
  chart::AutoZoom(still, TMinMaxRect{5, 5, 7, 7}, 0.1, 0.1);
  chart::AutoZoom(still, TMinMaxRect{nan, nan, nan, nan}, 0.1, 0.1);
  chart::AutoZoom(still, TMinMaxRect{6, 5, 8, 7}, 0.1, 0.1);  // reversed
  EXPECT_EQ(still.fakeLeft().setCalls + still.fakeBottom().setCalls, 0);
}

TEST(ChartOpsTest, UpdateMinMaxFromFourNaNs) {
  TMinMaxRect mm{nan, nan, nan, nan};
  chart::UpdateMinMax(mm, 3, -2);
  EXPECT_EQ(mm.MinX, 3);
  EXPECT_EQ(mm.MaxX, 3);
  EXPECT_EQ(mm.MinY, -2);
  EXPECT_EQ(mm.MaxY, -2);
  chart::UpdateMinMax(mm, 1, 5);
  chart::UpdateMinMax(mm, 2, 0);
  EXPECT_EQ(mm.MinX, 1);
  EXPECT_EQ(mm.MaxX, 3);
  EXPECT_EQ(mm.MinY, -2);
  EXPECT_EQ(mm.MaxY, 5);
}

testing::FakeSeries series(const std::vector<std::pair<double, double>>& pts) {
  testing::FakeSeries s(0);
  for (auto [x, y] : pts) s.addXY(x, y, {}, chart::kSeriesColor);
  return s;
}

TEST(ChartOpsTest, InterpolateSeriesTable) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> pts;
    int first, last;
    double value;
    bool byY;
    double want;  // NaN: expect NaN
  } cases[] = {
      {"one point", {{1, 1}}, 0, 0, 1, false, nan},
      {"negative index", {{0, 0}, {1, 1}}, -1, 1, 0.5, false, nan},
      {"equal x", {{2, 1}, {2, 5}}, 0, 1, 2, false, 0},
      {"plain", {{0, 0}, {10, 100}}, 0, 1, 2.5, false, 25},
      // The null just below the crossing is skipped: the line runs from x=1.
      {"null below", {{0, 0}, {1, 10}, {2, nan}, {3, 30}}, 0, 3, 2.5, false, 25},
      {"extrapolated right", {{0, 0}, {1, 1}}, 0, 1, 3, false, 3},
      {"by y rising", {{0, 0}, {10, 100}, {20, 0}}, 0, 2, 50, true, 5},
      // With last below first the search runs upward from last and stops at
      // the first y below the value: the falling edge.
      {"by y falling", {{0, 0}, {10, 100}, {20, 0}}, 2, 1, 50, true, 15},
      {"by y equal y", {{0, 4}, {10, 4}}, 0, 1, 4, true, 0},
      {"last past the end", {{0, 0}, {10, 100}}, 0, 99, 5, false, 50},
      {"both past the end", {{0, 0}, {10, 100}, {20, 200}}, 50, 99, 5, false, 50},
  };
  for (const Case& c : cases) {
    testing::FakeSeries s = series(c.pts);
    const double got = chart::InterpolateSeries(s, c.first, c.last, c.value, c.byY);
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(got)) << c.name << ": " << got;
    else
      EXPECT_DOUBLE_EQ(got, c.want) << c.name;
  }
}

// A marker's reading: on the trace between its first and last point that
// hold a value, nothing (NaN) beside them, where the end segment extended
// would make a level up.
TEST(ChartOpsTest, LevelInsideReadsOnlyBetweenThePoints) {
  const std::vector<std::pair<double, double>> spectrum = {{0, -50}, {10, -30}, {20, -40}, {70, -60}};
  const std::vector<std::pair<double, double>> gaps = {{0, nan}, {10, -30}, {20, -40}, {30, nan}};
  struct Case {
    const char* name;
    const std::vector<std::pair<double, double>>& pts;
    double x;
    double want;  // NaN: no reading
  } cases[] = {
      {"between two points", spectrum, 5, -40},
      {"on the first point", spectrum, 0, -50},
      {"on the last point", spectrum, 70, -60},
      {"left of the data (a marker from the IF's -25 kHz)", spectrum, -25, nan},
      {"right of the data", spectrum, 70.5, nan},
      {"a marker at NaN", spectrum, nan, nan},
      {"beside the points that hold a value", gaps, 5, nan},
      {"between them", gaps, 15, -35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double got = chart::LevelInside(series(c.pts), c.x);
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(got)) << got;
    else
      EXPECT_DOUBLE_EQ(got, c.want);
  }
  EXPECT_TRUE(std::isnan(chart::LevelInside(series({{1, 5}}), 1))) << "one point";
  EXPECT_TRUE(std::isnan(chart::LevelInside(series({{1, 5}, {2, nan}}), 1.5))) << "one point with a value";
}

// Ticks written with the usual six digits read alike once they lie a few
// millionths apart (an axis fitted to a flat signal's extremes): the digits
// grow until neighbours differ, and no further.
TEST(ChartOpsTest, TickPrecisionTellsNeighboursApart) {
  struct Case {
    const char* name;
    std::vector<double> ticks;
    char format;
    int want;
  } cases[] = {
      {"plain ticks keep six digits", {-12, -8, -4, 0, 4, 8, 12}, 'g', 6},
      {"a flat 5.568 dBr", {5.568125, 5.56813, 5.568135, 5.56814}, 'g', 7},
      {"two millionths apart", {5.566752, 5.566754, 5.566756, 5.566758}, 'g', 7},
      {"near zero", {-2e-9, 0, 2e-9}, 'g', 6},
      {"large values a unit apart", {1234567, 1234568, 1234569}, 'g', 7},
      {"fixed decimals", {0.11, 0.12, 0.13}, 'f', 2},
      {"one tick", {5.56813}, 'g', 6},
      {"no ticks", {}, 'g', 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chart::DistinctTickPrecision(c.ticks, c.format, c.format == 'f' ? 1 : 6), c.want);
  }
  // Ticks too close for any precision (a double apart) stop at 17 digits.
  const double a = 1.0, b = std::nextafter(1.0, 2.0);
  EXPECT_EQ(chart::DistinctTickPrecision({a, b}, 'g', 6), 17);
}

// A time axis steps as a clock reads: the decimal step of a day nearest to
// a good number of labels becomes the nearest step of whole seconds,
// minutes or hours; below a second and beyond a day it stays.
TEST(ChartOpsTest, TimeLabelsStepAsAClockReads) {
  constexpr double kS = 1.0 / 86400.0;
  struct Case {
    double stepDays, wantSeconds;
  } cases[] = {
      {1e-4, 10},         // 8.64 s: a minute's window
      {2e-4, 15},         // 17.28 s
      {5e-5, 5},          // 4.32 s
      {5e-4, 60},         // 43.2 s: a few minutes
      {1e-3, 120},        // 86.4 s
      {5e-3, 600},        // 7.2 min
      {2e-2, 1800},       // 28.8 min
      {0.1, 7200},        // 2.4 h
      {0.2, 21600},       // 4.8 h
      {0.5, 43200},       // 12 h
      {1.0, 86400},       // a day
      {1e-6, 1e-6 / kS},  // 86 ms: as it was
      {5.0, 5.0 / kS},    // days: as they were
  };
  for (const Case& c : cases)
    EXPECT_NEAR(chart::TimeTickStep(c.stepDays) / kS, c.wantSeconds, 1e-6) << c.stepDays;
}

// Labels centred on their ticks touch when their halves and the gap do not
// fit between the ticks; the order they come in does not matter.
TEST(ChartOps, TickLabelsCrowdedWhenTheyComeNearerThanTheGap) {
  using chart::TickLabelSpan;
  struct Case {
    const char* name;
    std::vector<TickLabelSpan> labels;
    double gap;
    bool want;
  };
  const Case cases[] = {
      {"none", {}, 2, false},
      {"one", {{10, 40}}, 2, false},
      {"lines 15 apart, 13 high, 2 between", {{0, 13}, {15, 13}, {30, 13}}, 2, false},
      {"lines 14 apart, 13 high, 2 between", {{0, 13}, {14, 13}, {28, 13}}, 2, true},
      {"lines over each other", {{0, 13}, {10, 13}}, 0, true},
      {"the last pair only, given out of order", {{60, 13}, {0, 13}, {20, 13}, {50, 13}}, 2, true},
      {"wide and narrow labels", {{0, 60}, {40, 10}}, 6, true},
      {"wide and narrow labels just apart", {{0, 60}, {40, 10}}, 5, false},
  };
  for (const Case& c : cases) EXPECT_EQ(chart::TickLabelsCrowded(c.labels, c.gap), c.want) << c.name;
}

// A step grows by 2, 5 and 10 times in turn, keeping to multiples of itself.
TEST(ChartOps, CoarserTickStepsKeepToMultiplesOfTheStep) {
  const double want[] = {10, 20, 50, 100, 200, 500, 1000};
  for (int n = 0; n < 7; ++n) EXPECT_DOUBLE_EQ(chart::CoarserTickStep(10, n), want[n]) << n;
  EXPECT_DOUBLE_EQ(chart::CoarserTickStep(0.25, 2), 1.25);
  EXPECT_DOUBLE_EQ(chart::CoarserTickStep(10, -1), 10);
}

}  // namespace
}  // namespace zk
