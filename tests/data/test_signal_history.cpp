#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <cmath>
#include <vector>

#include "data/signal/history.h"
#include "support/fake_chart.h"

namespace zk {
namespace {

constexpr double kDay = 1.0;
constexpr double kStep = 0.1 / 86400.0;  // 100 ms as a date-time
using ST = TSignalType;

std::vector<double> ys(const TCustomSignalHistory& h, ST st) {
  std::vector<double> out;
  for (int i = 0; i < h.GetSamplesCount(st); ++i) out.push_back(h.GetSample(i, st)->Y);
  return out;
}
std::vector<double> xs(const TCustomSignalHistory& h, ST st) {
  std::vector<double> out;
  for (int i = 0; i < h.GetSamplesCount(st); ++i) out.push_back(h.GetSample(i, st)->X);
  return out;
}

TEST(SignalHistoryTest, EmptyHistoryReadsZeroAndClearsTaggedSeries) {
  TCustomSignalHistory h;
  EXPECT_EQ(h.MinX(), 0);
  EXPECT_EQ(h.MaxY(), 0);
  EXPECT_EQ(h.AverageX(), 0);
  EXPECT_EQ(h.AverageY(), 0);
  EXPECT_TRUE(std::isnan(h.MinMax().MinY));
  EXPECT_EQ(h.GetSample(0, ST::stRAW), nullptr);
  EXPECT_DOUBLE_EQ(h.MaxDuration(), 1.0 / 24.0);
  testing::FakeChart chart;
  auto& s = chart.addSeries(3);
  s.addXY(1, 1, {}, 0);
  h.ApplyHistory(ST::stRAW, 0, TDownsampleMethod::dmNone, chart, true, 3, 0);
  EXPECT_TRUE(s.points.empty());
  EXPECT_EQ(chart.invalidates, 0);
}

TEST(SignalHistoryTest, AddValueSkipsNaNInStatistics) {
  TCustomSignalHistory h;
  h.SetCalcDeviation(true);
  h.AddValue(1, 10);
  h.AddValue(2, NAN);
  h.AddValue(3, 30);
  EXPECT_EQ(h.GetSamplesCount(ST::stRAW), 3);  // stored, but not counted
  EXPECT_DOUBLE_EQ(h.MinY(), 10);
  EXPECT_DOUBLE_EQ(h.MaxY(), 30);
  EXPECT_DOUBLE_EQ(h.AverageY(), 20);
  EXPECT_DOUBLE_EQ(h.AverageX(), 2);
  EXPECT_DOUBLE_EQ(h.MaxX(), 3);
  ASSERT_NE(h.Deviation(), nullptr);
  EXPECT_EQ(h.Deviation()->TotalCount(), 2);
  EXPECT_EQ(h.GetSamplesCount(ST::stAverage), 0);  // time graphs fill only the raw series

  h.Clear();
  EXPECT_EQ(h.GetSamplesCount(ST::stRAW), 0);
  EXPECT_GE(h.UnusedSamplesCount(), 3u);  // the places stay for the next samples
  EXPECT_EQ(h.Deviation()->TotalCount(), 0);
  EXPECT_EQ(h.AverageY(), 0);
}

TEST(SignalHistoryTest, TrimsInBlocksAndKeepsTheCutOff) {
  TCustomSignalHistory h;
  h.SetMaxDuration(1000.0);  // X in plain units: 1000 units, one sample per unit
  std::vector<int> counts;
  for (int i = 0; i <= 3000; ++i) {
    h.AddValue(i, i);
    counts.push_back(h.GetSamplesCount(ST::stRAW));
  }
  // Never one at a time: each drop removes more than 500 samples.
  int drops = 0;
  for (size_t i = 1002; i < counts.size(); ++i) {
    if (counts[i] < counts[i - 1]) {
      ++drops;
      EXPECT_GT(counts[i - 1] + 1 - counts[i], 500) << "at " << i;
    }
  }
  EXPECT_GE(drops, 2);
  // The first trim comes as soon as the window is exceeded (nothing was
  // trimmed before); it drops X = 0 and keeps X = 1, exactly at the cut-off.
  EXPECT_EQ(counts[1000], 1001);
  EXPECT_EQ(counts[1001], 1001);
  // From then on 501 samples go at once, the one at the cut-off stays.
  EXPECT_EQ(counts[1501], 1501);
  EXPECT_EQ(counts[1502], 1001);
  EXPECT_EQ(h.GetSample(0, ST::stRAW)->X, h.MaxX() - h.GetSamplesCount(ST::stRAW) + 1);
  EXPECT_GT(h.UnusedSamplesCount(), 0u);  // the trimmed places are reused
}

TEST(SignalHistoryTest, StoresAboutTheSamplesOwnSize) {
  // A long history grows by small steps and trims in place: its lists hold
  // little more than the samples themselves.
  TCustomSignalHistory h;
  h.SetMaxDuration(100000.0);
  for (int i = 0; i < 150000; ++i) {
    h.AddValue(i, i % 7);
    if (i >= 20000 && i % 10007 == 0) {
      const double perSample = static_cast<double>(h.AllocatedBytes()) / h.GetSamplesCount(ST::stRAW);
      ASSERT_LE(perSample, sizeof(TSignalSample) * 1.1) << "at " << i;
    }
  }
  EXPECT_EQ(sizeof(TSignalSample), 2 * sizeof(double));
  EXPECT_LE(h.GetSamplesCount(ST::stRAW), 100000 + TCustomSignalHistory::kTrimBlock + 1);
}

TEST(SignalHistoryTest, TrimsAnHourOfDateTimes) {
  TCustomSignalHistory h;
  const double t0 = 46000.0;
  const int perHour = 36000;
  for (int i = 0; i < perHour + 2000; ++i) h.AddValue(t0 + i * kStep, i);
  const PSignalSample first = h.GetSample(0, ST::stRAW);
  const double cut = h.MaxX() - 1.0 / 24.0;
  EXPECT_LE(first->X, cut + kStep / 2 + 1e-9);
  EXPECT_GT(h.GetSamplesCount(ST::stRAW), perHour);
  EXPECT_LE(h.GetSamplesCount(ST::stRAW), perHour + 502);
}

TEST(SignalHistoryTest, PassWeightedAverage) {
  TCustomSignalHistory h;  // Average 0: table value 1
  const double passes[][3] = {{10, 20, 30}, {20, 40, 60}, {50, 50, 0}, {80, 80, 30}};
  double expected[3] = {0, 0, 0};
  const double weights[] = {1.0, 1.0 / 2, 1.0 / 3, 1.0 / 3};
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 3; ++i) {
      h.UpdateValue(100 + i, passes[p][i], true, i == 2);
      expected[i] = (1 - weights[p]) * expected[i] + weights[p] * passes[p][i];
    }
    auto avg = ys(h, ST::stAverage);
    ASSERT_EQ(avg.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(avg[i], expected[i], 1e-12) << "pass " << p << " point " << i;
  }
  EXPECT_EQ(ys(h, ST::stMinimum), (std::vector<double>{10, 20, 0}));
  EXPECT_EQ(ys(h, ST::stMaximum), (std::vector<double>{80, 80, 60}));
  EXPECT_EQ(ys(h, ST::stRAW), (std::vector<double>{80, 80, 30}));
  EXPECT_EQ(h.PassCount(), 2);

  h.SetAverage(5);  // cumulative: the counter restarts
  EXPECT_EQ(h.PassCount(), 0);
  h.UpdateValue(100, 0, true, true);
  EXPECT_DOUBLE_EQ(h.GetSample(0, ST::stAverage)->Y, 0.0);
}

TEST(SignalHistoryTest, PassesInAnyOrderMeetTheirPoints) {
  // Passes over the same 50 positions written ascending, descending and
  // shuffled: each value reaches its own X, whatever the last one found.
  TCustomSignalHistory h;
  std::vector<int> order(50);
  for (int i = 0; i < 50; ++i) order[static_cast<size_t>(i)] = i;
  auto pass = [&](int p) {
    for (size_t k = 0; k < order.size(); ++k)
      h.UpdateValue(1000 + 2 * order[k], order[k] * 10 + p, true, k + 1 == order.size());
  };
  pass(0);
  std::reverse(order.begin(), order.end());
  pass(1);
  std::mt19937 rng(5);
  std::shuffle(order.begin(), order.end(), rng);
  pass(2);
  ASSERT_EQ(h.GetSamplesCount(ST::stRAW), 50);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(h.GetSample(i, ST::stRAW)->X, 1000 + 2 * i);
    EXPECT_EQ(h.GetSample(i, ST::stRAW)->Y, i * 10 + 2);
    EXPECT_EQ(h.GetSample(i, ST::stMinimum)->Y, i * 10);
    EXPECT_EQ(h.GetSample(i, ST::stMaximum)->Y, i * 10 + 2);
    EXPECT_NEAR(h.GetSample(i, ST::stAverage)->Y, i * 10 + 1.0, 1e-9);  // weights 1, 1/2, 1/3
  }
  // A position not written before lands in its place.
  h.UpdateValue(1001, -1, true, false);
  EXPECT_EQ(h.GetSample(1, ST::stRAW)->X, 1001);
  h.UpdateValue(1002, 7, true, false);
  EXPECT_EQ(h.GetSample(2, ST::stRAW)->Y, 7);
}

TEST(SignalHistoryTest, MissingValuesDoNotPoisonDerivedSeries) {
  TCustomSignalHistory h;
  h.UpdateValue(1, NAN, true, true);
  h.UpdateValue(1, 20, true, true);
  h.UpdateValue(1, NAN, true, true);
  EXPECT_DOUBLE_EQ(h.GetSample(0, ST::stAverage)->Y, 20);
  EXPECT_DOUBLE_EQ(h.GetSample(0, ST::stMinimum)->Y, 20);
  EXPECT_DOUBLE_EQ(h.GetSample(0, ST::stMaximum)->Y, 20);
  EXPECT_TRUE(std::isnan(h.GetSample(0, ST::stRAW)->Y));
  EXPECT_DOUBLE_EQ(h.AverageY(), 20);
}

TEST(SignalHistoryTest, SortedAndUnsortedPaths) {
  TCustomSignalHistory h;
  h.UpdateValue(30, 3, false, false);
  h.UpdateValue(10, 1, false, false);
  EXPECT_FALSE(h.SortedX());
  EXPECT_EQ(xs(h, ST::stRAW), (std::vector<double>{30, 10}));
  // Unsorted raw series: found by the linear scan, not duplicated.
  h.UpdateValue(10, 5, false, false);
  EXPECT_EQ(h.GetSamplesCount(ST::stRAW), 2);

  h.UpdateValue(20, 2, true, false);
  EXPECT_TRUE(h.SortedX());
  for (ST st : {ST::stRAW, ST::stMinimum, ST::stAverage, ST::stMaximum})
    EXPECT_EQ(xs(h, st), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(ys(h, ST::stRAW), (std::vector<double>{5, 2, 3}));
  // Sorted: the bisection finds existing X values.
  h.UpdateValue(30, 9, true, false);
  EXPECT_TRUE(h.SortedX());
  EXPECT_EQ(ys(h, ST::stRAW), (std::vector<double>{5, 2, 9}));
}

TEST(SignalHistoryTest, AppendValueInterpolates) {
  TCustomSignalHistory h;
  const PSignalSample first = h.AppendValue(100);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Y, 0);  // fewer than two samples
  h.UpdateValue(100, 10, true, false);
  h.UpdateValue(200, 30, true, false);
  const PSignalSample mid = h.AppendValue(150);
  EXPECT_DOUBLE_EQ(mid->Y, 20);
  EXPECT_EQ(h.AppendValue(150), mid);
  EXPECT_EQ(xs(h, ST::stRAW), (std::vector<double>{100, 150, 200}));
  EXPECT_EQ(xs(h, ST::stAverage), (std::vector<double>{100, 150, 200}));
  EXPECT_DOUBLE_EQ(h.AppendValue(300)->Y, 50);  // last segment extended
}

TEST(SignalHistoryTest, InterpolateLine) {
  TCustomSignalHistory h;
  for (double x : {0.0, 10.0, 20.0}) h.UpdateValue(x, x * x, true, false);
  struct Case {
    int first, last;
    double x, y;
  } cases[] = {{0, 2, 15, 250}, {0, 2, 21, 430}, {0, 2, -5, -50}, {-1, 2, 5, 0}, {2, 0, 5, 50}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(h.InterpolateLineX(c.first, c.last, ST::stRAW, c.x), c.y) << c.x;
  EXPECT_DOUBLE_EQ(h.InterpolateLineY(0, 2, ST::stRAW, 250), 15);
  TCustomSignalHistory flat;
  flat.UpdateValue(0, 5, true, false);
  flat.UpdateValue(1, 5, true, false);
  EXPECT_EQ(flat.InterpolateLineY(0, 1, ST::stRAW, 7), 0);
}

TEST(SignalHistoryTest, CalcWindow) {
  TCustomSignalHistory h;
  for (int i = 0; i <= 10; ++i) h.AddValue(100 + i, i);
  // Window inside the stored span: starts at the sample just outside.
  THistoryWindow w = h.CalcWindow(4.5);
  EXPECT_EQ(w.WindowEndIndex, 10);
  EXPECT_EQ(w.WindowEnd, 110);
  EXPECT_EQ(w.ExpectedWindowStart, 105.5);
  EXPECT_EQ(w.WindowStartIndex, 5);
  EXPECT_EQ(w.WindowStart, 105);
  EXPECT_EQ(w.WindowSize, 5);
  // Young history: drawn from the left edge of a full-width window.
  w = h.CalcWindow(60);
  EXPECT_EQ(w.WindowStartIndex, 0);
  EXPECT_EQ(w.WindowStart, 100);
  EXPECT_EQ(w.WindowEnd, 160);
  EXPECT_EQ(w.WindowSize, 10);
  // A sample exactly at the expected start is inside: the one before it starts.
  w = h.CalcWindow(5);
  EXPECT_EQ(w.WindowStartIndex, 4);
  EXPECT_EQ(w.WindowStart, 104);
}

TEST(SignalHistoryTest, CalcWindowOnSamplesOutOfTimeOrder) {
  // A clock step back: the window is still the last sample before the
  // expected start, counted from the end.
  TCustomSignalHistory h;
  for (double x : {100.0, 101.0, 102.0, 103.0, 90.0, 91.0, 92.0, 104.0}) h.AddValue(x, 1);
  const THistoryWindow w = h.CalcWindow(3.5);  // expected start 100.5
  EXPECT_EQ(w.WindowStartIndex, 6);
  EXPECT_EQ(w.WindowStart, 92);
  EXPECT_EQ(w.WindowEndIndex, 7);
}

TEST(SignalHistoryTest, ColumnReduction) {
  testing::FakeAxis axis(0, 1000, 0, 100);  // 10 units per pixel
  auto pts = [] {
    return std::vector<TSignalSample>{{0, 5}, {1, 7}, {2, 7}, {3, 1}, {20, 4}, {21, 8}, {50, 3}};
  };
  struct Case {
    TDownsampleMethod dsm;
    std::vector<std::pair<double, double>> want;
  } cases[] = {
      {TDownsampleMethod::dmMaximum, {{1, 7}, {21, 8}, {50, 3}}},  // equal Y: the earlier stays
      {TDownsampleMethod::dmMinimum, {{3, 1}, {20, 4}, {50, 3}}},
      {TDownsampleMethod::dmAverage, {{3, 5}, {21, 6}, {50, 3}}},
      {TDownsampleMethod::dmNone, {{0, 5}, {1, 7}, {2, 7}, {3, 1}, {20, 4}, {21, 8}, {50, 3}}},
  };
  for (const Case& c : cases) {
    auto p = pts();
    ReduceByColumn(p, c.dsm, axis);
    std::vector<std::pair<double, double>> got;
    for (const auto& s : p) got.emplace_back(s.X, s.Y);
    EXPECT_EQ(got, c.want) << static_cast<int>(c.dsm);
  }
  std::vector<TSignalSample> two{{0, 1}, {1, 2}};
  ReduceByColumn(two, TDownsampleMethod::dmMaximum, axis);
  EXPECT_EQ(two.size(), 2u);  // at most two points are left alone
}

TEST(SignalHistoryTest, ApplyHistoryReducesOnTheChartAxisAndSkipsNaN) {
  TCustomSignalHistory h;
  h.SetMaxDuration(0);
  // 10 samples per bottom-axis unit: the fake chart's axis is 0..1000 over 1000 px.
  for (int i = 0; i < 200; ++i) h.AddValue(i * 0.1, i % 10 == 3 ? NAN : i % 10);
  testing::FakeChart chart;
  auto& a = chart.addSeries(5);
  auto& b = chart.addSeries(5);
  auto& other = chart.addSeries(6);
  h.ApplyHistory(ST::stRAW, 0, TDownsampleMethod::dmMaximum, chart, true, 5, 0, TPointF{2.0f, 0.5f}, 100);
  EXPECT_EQ(chart.invalidates, 1);
  EXPECT_TRUE(chart.autoRepaint());
  EXPECT_EQ(chart.repaintOffCalls, 1);
  EXPECT_EQ(a.addsOutsideUpdate, 0);
  EXPECT_EQ(b.points.size(), a.points.size());
  EXPECT_TRUE(other.points.empty());
  // One pixel per unit: columns hold the samples of [k - 0.5, k + 0.5).
  ASSERT_GT(a.points.size(), 20u);
  for (const auto& p : a.points) {
    EXPECT_FALSE(std::isnan(p.y));
    EXPECT_EQ(p.color, chart::kSeriesColor);
  }
  EXPECT_DOUBLE_EQ(a.points[0].y, 4 * 0.5 + 100);  // 0,1,2,(NaN),4 -> 4
  EXPECT_DOUBLE_EQ(a.points[1].y, 9 * 0.5 + 100);
  EXPECT_DOUBLE_EQ(a.points[1].x, 0.9 * 2.0);  // X of the kept sample, scaled

  h.ApplyHistory(ST::stRAW, 0, TDownsampleMethod::dmAverage, chart, false, 5, 0);
  EXPECT_NEAR(a.points[0].y, (0 + 1 + 2 + 4) / 4.0, 1e-12);
  EXPECT_NEAR(a.points[0].x, 0.4, 1e-12);

  // StartSample beyond the end clears.
  h.ApplyHistory(ST::stRAW, 500, TDownsampleMethod::dmNone, chart, false, 5, 0);
  EXPECT_TRUE(a.points.empty());
}

TEST(SignalHistoryTest, ApplyHistoryWindowSetsTheAxis) {
  TCustomSignalHistory h;
  for (int i = 0; i <= 100; ++i) h.AddValue(i, i);
  testing::FakeChart chart;
  auto& s = chart.addSeries(1);
  h.ApplyHistory(ST::stRAW, 0, TDownsampleMethod::dmNone, chart, false, 1, 10);
  EXPECT_EQ(chart.bottomAxis().minimum(), 89);
  EXPECT_EQ(chart.bottomAxis().maximum(), 100);
  ASSERT_EQ(s.points.size(), 12u);
  EXPECT_EQ(s.points.front().x, 89);

  THistoryWindow win;
  auto& fast = chart.addSeries(2);
  h.ApplyHistoryFast(ST::stRAW, 0, chart, fast, 10, win, TPointF{1, 2}, 1);
  EXPECT_EQ(win.WindowStartIndex, 89);
  ASSERT_EQ(fast.points.size(), 12u);
  EXPECT_EQ(fast.points.back().y, 201);
  EXPECT_EQ(fast.addsOutsideUpdate, 0);
  EXPECT_TRUE(chart.autoRepaint());

  // A lone sample (the MPX power's first ten seconds) is drawn, in a window
  // of the full span from it; both ways of drawing agree.
  TCustomSignalHistory single;
  single.AddValue(5, 7);
  single.ApplyHistory(ST::stRAW, 0, TDownsampleMethod::dmNone, chart, false, 1, 10);
  ASSERT_EQ(s.points.size(), 1u);
  EXPECT_EQ(s.points[0].x, 5);
  EXPECT_EQ(s.points[0].y, 7);
  EXPECT_EQ(chart.bottomAxis().minimum(), 5);
  EXPECT_EQ(chart.bottomAxis().maximum(), 15);
  THistoryWindow one;
  single.ApplyHistoryFast(ST::stRAW, 0, chart, fast, 10, one);
  ASSERT_EQ(fast.points.size(), 1u);
  EXPECT_EQ(fast.points[0].y, 7);
  EXPECT_EQ(one.WindowStart, 5);
  EXPECT_EQ(one.WindowEnd, 15);
  // A lone value that is missing is still no point.
  TCustomSignalHistory gap;
  gap.AddValue(5, NAN);
  gap.ApplyHistory(ST::stRAW, 0, TDownsampleMethod::dmNone, chart, false, 1, 10);
  EXPECT_TRUE(s.points.empty());
}

TEST(SignalHistoryTest, HistogramAndDeviationFromTheHistory) {
  TCustomSignalHistory h;
  testing::FakeChart chart;
  auto& s = chart.addSeries(4);
  s.addXY(0, 0, {}, 0);
  h.ApplyHistogram(TDownsampleMethod::dmNone, 0, chart, 4, 1.0);
  EXPECT_TRUE(s.points.empty());  // no deviation object: only cleared

  h.SetCalcDeviation(true);
  for (double v : {10.0, 10.0, 20.0, 90.0}) h.AddValue(1, v);
  h.ApplyHistogram(TDownsampleMethod::dmNone, 1, chart, 4, 1.0);
  ASSERT_EQ(s.points.size(), 1301u);
  EXPECT_DOUBLE_EQ(s.points[100].y, 50.0);  // percent of TotalCount

  // The fake axis has 1 px per unit: ten parts share each column.
  h.ApplyHistogram(TDownsampleMethod::dmMaximum, 0, chart, 4, 1.0);
  EXPECT_LT(s.points.size(), 200u);
  double total = 0;
  for (const auto& p : s.points) total += p.y;
  EXPECT_DOUBLE_EQ(total, 4);

  h.ApplyDeviation(TDownsampleMethod::dmAverage, chart, 4, true, 1.0);  // average is drawn whole
  ASSERT_EQ(s.points.size(), 1301u);
  // Mirrored from the highest part: X rises along the series.
  EXPECT_DOUBLE_EQ(s.points.front().x, -130.0);
  EXPECT_DOUBLE_EQ(s.points[1100].x, -20.0);
  EXPECT_DOUBLE_EQ(s.points[1100].y, 50.0);
}

TEST(SignalHistoryTest, FindTrigger) {
  // Sine-like sequence: rising crossing of 0 at index 1, falling at 4, rising at 7.
  TCustomSignalHistory h;
  const double y[] = {-1, 1, 2, 1, -1, -2, -1, 1, 2};
  for (int i = 0; i < 9; ++i) h.AddValue(i, y[i]);
  EXPECT_EQ(h.FindTrigger(ST::stRAW, 0, TTriggerDir::trgdRise, 0, 0), 1);
  EXPECT_EQ(h.FindTrigger(ST::stRAW, 0, TTriggerDir::trgdFall, 0, 0), 4);
  // TriggerX demands a minimum distance between the crossings.
  EXPECT_EQ(h.FindTrigger(ST::stRAW, 0, TTriggerDir::trgdRise, 3, 0), -1);
  // TriggerY demands a steep enough falling step.
  EXPECT_EQ(h.FindTrigger(ST::stRAW, 0, TTriggerDir::trgdRise, 0, 2.5), -1);
  EXPECT_EQ(h.FindTrigger(ST::stRAW, 5, TTriggerDir::trgdRise, 0, 0), -1);

  TCustomSignalHistory gap;
  for (double v : {-1.0, std::nan(""), 1.0, -1.0, 1.0}) gap.AddValue(0, v);
  EXPECT_EQ(gap.FindTrigger(ST::stRAW, 0, TTriggerDir::trgdFall, 0, 0), 3);
  TCustomSignalHistory one;
  one.AddValue(0, 1);
  EXPECT_EQ(one.FindTrigger(ST::stRAW, 0, TTriggerDir::trgdRise, 0, 0), -1);
}

}  // namespace
}  // namespace zk
