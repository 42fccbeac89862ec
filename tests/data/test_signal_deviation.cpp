/*
 * Counts values into parts one tenth wide, 0.0 to 130.0 premade on the first value, adds further
 * parts for values outside that range, and keeps for each part its count and the share of all
 * values at or above it. The curve and histogram tests draw these parts into a fake chart series
 * chosen by id, colouring points by the sorted markers. Sorted order of parts is what the running
 * at-or-above sum in the curve test relies on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "data/chart/chart_ops.h"
#include "data/signal/deviation.h"
#include "core/colors.h"
#include "support/fake_chart.h"

namespace zk {
namespace {

constexpr chart::Color kRed = 0x0000FF, kYellow = 0x00FFFF;

TEST(DeviationTest, OneValueFillsThePremadePartsAndOvershoot) {
  TDeviation d;
  EXPECT_EQ(d.MinDev(), nullptr);
  EXPECT_EQ(d.MaxDev(), nullptr);
  // 75.04 gives 750.4 tenths, which rounds to part 750; parts 0 to 750 lie at or below it, so they
  // each see the one value.
  d.CalculateDeviation(75.04, 45000.5);
  ASSERT_EQ(d.DevCount(), 1301);
  EXPECT_DOUBLE_EQ(d.MinDev()->ValueUnmodified, 0.0);
  EXPECT_DOUBLE_EQ(d.MaxDev()->ValueUnmodified, 130.0);
  EXPECT_EQ(d.TotalCount(), 1);
  EXPECT_EQ(d.MinTime(), 45000.5);
  for (int i = 0; i < d.DevCount(); ++i) {
    const TDevPart* p = d.GetDev(i);
    EXPECT_DOUBLE_EQ(p->ValueUnmodified, i / 10.0);
    EXPECT_EQ(p->Count, i == 750 ? 1u : 0u) << i;
    EXPECT_EQ(p->tIncrement, i <= 750 ? 1u : 0u) << i;
    EXPECT_DOUBLE_EQ(p->Overshoot, i <= 750 ? 100.0 : 0.0) << i;
  }
  // The only filled part is the highest count; ties keep the higher part.
  EXPECT_EQ(d.MaxCount(), d.GetDev(750));
  EXPECT_EQ(d.MinCount(), d.GetDev(1300));
  EXPECT_EQ(d.GetDev(-1), nullptr);
  EXPECT_EQ(d.GetDev(1301), nullptr);
}

TEST(DeviationTest, RoundsHalvesToEven) {
  struct Case {
    double value;
    int part;
  } cases[] = {{0.25, 2}, {0.75, 8}, {0.35, 4}, {12.349, 123}, {0.05, 0}, {0.15, 2}};
  for (const Case& c : cases) {
    TDeviation d;
    d.CalculateDeviation(c.value, 1);
    EXPECT_EQ(d.GetDev(c.part)->Count, 1u) << c.value;
    EXPECT_EQ(d.MaxCount(), d.GetDev(c.part)) << c.value;
  }
}

TEST(DeviationTest, OutOfRangeValuesMakeTheirOwnParts) {
  TDeviation d;
  d.CalculateDeviation(10.0, 1);
  d.CalculateDeviation(150.0, 2);
  ASSERT_EQ(d.DevCount(), 1302);
  EXPECT_DOUBLE_EQ(d.MaxDev()->ValueUnmodified, 150.0);
  EXPECT_EQ(d.MaxDev()->Count, 1u);
  // Part 130.0 sees only the 150 of the two values: 50 percent.
  EXPECT_DOUBLE_EQ(d.GetDev(1300)->Overshoot, 50.0);

  d.CalculateDeviation(-1.0, 3);
  ASSERT_EQ(d.DevCount(), 1303);
  EXPECT_DOUBLE_EQ(d.MinDev()->ValueUnmodified, -1.0);
  // The new lowest part is the overshoot reference: it sees all three values.
  EXPECT_EQ(d.MinDev()->tIncrement, 3u);
  EXPECT_DOUBLE_EQ(d.MinDev()->Overshoot, 100.0);
  EXPECT_DOUBLE_EQ(d.GetDev(1)->Overshoot, 200.0 / 3.0);  // the 0.0 kHz bin: two of the three values (10 and 150) lie at or above it
  EXPECT_EQ(d.MaxTime(), 3);
  EXPECT_EQ(d.MinTime(), 1);

  // A repeated out-of-range value finds its part again.
  d.CalculateDeviation(150.04, 4);
  // 150.04 rounds to the same 1500 tenths as 150.0, so no part is added.
  EXPECT_EQ(d.DevCount(), 1303);
  EXPECT_EQ(d.MaxDev()->Count, 2u);

  d.Clear();
  EXPECT_EQ(d.DevCount(), 0);
  EXPECT_EQ(d.TotalCount(), 0);
  EXPECT_EQ(d.MinCount(), nullptr);
  EXPECT_EQ(d.MinTime(), 0);
}

// The curve is brought up to date on read: reads between adds must not leave
// it behind, and a first read after many adds must give the same curve.
TEST(DeviationTest, CurveReadBetweenOrAfterAddsMatchesTheCounts) {
  TDeviation between, atEnd;
  testing::FakeChart chartBetween, chartEnd;
  auto& sBetween = chartBetween.addSeries(1);
  auto& sEnd = chartEnd.addSeries(1);
  std::map<int64_t, uint32_t> counts;
  const int n = 400;
  for (int i = 0; i < n; ++i) {
    // Every 37th value falls above the premade range and every 41st below it, so parts are
    // inserted while the curve is being read.
    const double v = i % 37 == 0 ? 140.0 + i % 3 : i % 41 == 0 ? -2.0 : 75.0 + 60.0 * std::sin(i * 0.7);
    // The reference counts use the same half-to-even rounding of tenths as the parts.
    ++counts[static_cast<int64_t>(RoundHalfEven(v * 10.0))];
    between.CalculateDeviation(v, i);
    atEnd.CalculateDeviation(v, i);
    // Odd steps draw the curve and even steps only ask for the highest count, so both kinds of
    // read fall between adds.
    if (i % 2)
      between.ApplyDeviation(chartBetween, 1, false, 1.0);
    else
      (void)between.MaxCount();
  }
  between.ApplyDeviation(chartBetween, 1, false, 1.0);
  atEnd.ApplyDeviation(chartEnd, 1, false, 1.0);
  ASSERT_EQ(sEnd.points.size(), sBetween.points.size());
  for (size_t i = 0; i < sEnd.points.size(); ++i) EXPECT_EQ(sEnd.points[i].y, sBetween.points[i].y) << i;

  for (const TDeviation* d : {&between, &atEnd}) {
    // Parts are walked from the lowest, where every value lies at or above; each part's own count
    // is taken off only after it is checked.
    uint32_t atOrAbove = n;
    for (int i = 0; i < d->DevCount(); ++i) {
      const TDevPart* p = d->GetDev(i);
      const uint32_t c = counts.count(p->tenths) ? counts[p->tenths] : 0;
      EXPECT_EQ(p->Count, c) << p->tenths;
      EXPECT_EQ(p->tIncrement, atOrAbove) << p->tenths;
      // Compared exactly, so the share must be worked out as count over total times 100.
      EXPECT_EQ(p->Overshoot, atOrAbove / static_cast<double>(n) * 100.0) << p->tenths;
      atOrAbove -= c;
    }
  }
  EXPECT_EQ(atEnd.MaxCount()->tenths, between.MaxCount()->tenths);
  EXPECT_EQ(atEnd.MinCount()->tenths, between.MinCount()->tenths);
}

TEST(DeviationTest, MissingValueIsNotCounted) {
  TDeviation d;
  d.CalculateDeviation(NAN, 1);
  EXPECT_EQ(d.TotalCount(), 0);
  EXPECT_EQ(d.DevCount(), 0);
}

TEST(DeviationTest, MarkersSortAndRepeatTheLastColour) {
  TDeviation d;
  // Three values given unsorted with one colour: the colour repeats for the rest.
  d.AddMarkers({75, 60, 90}, {kYellow});
  ASSERT_EQ(d.MarkerCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.GetMarker(i)->Color, kYellow);
    EXPECT_EQ(d.GetMarker(i)->Gray, Desaturate(kYellow));
  }
  EXPECT_EQ(d.GetMarker(0)->Value, 60);
  EXPECT_EQ(d.GetMarker(2)->Value, 90);
  EXPECT_EQ(d.GetMarker(3), nullptr);
  // A new call replaces the earlier markers instead of adding to them.
  d.AddMarkers({50}, {kRed, kYellow});
  EXPECT_EQ(d.MarkerCount(), 1);
}

// Looks a point up by X within 1e-9; a miss records a failure but lets the test go on with the
// first point.
const testing::FakePoint& pointAt(const testing::FakeSeries& s, double x) {
  for (const auto& p : s.points)
    if (std::abs(p.x - x) < 1e-9) return p;
  ADD_FAILURE() << "no point at " << x;
  return s.points.front();
}

TEST(DeviationTest, OvershootCurveColoursAndMirror) {
  TDeviation d;
  d.AddMarkers({60, 75}, {kRed, kYellow});
  d.CalculateDeviation(70, 1);
  testing::FakeChart chart;
  auto& s = chart.addSeries(7);
  auto& other = chart.addSeries(8);

  // The single value 70 puts the curve at 100 up to part 700 and at 0 from 700.1 on.
  d.ApplyDeviation(chart, 7, false, 1.0);
  ASSERT_EQ(s.points.size(), 1301u);
  EXPECT_EQ(s.clears, 1);
  EXPECT_EQ(s.addsOutsideUpdate, 0);
  EXPECT_EQ(pointAt(s, 60).color, chart::kGreen);  // not beyond the marker
  EXPECT_EQ(pointAt(s, 60.1).color, kRed);
  EXPECT_EQ(pointAt(s, 80).color, kYellow);
  EXPECT_DOUBLE_EQ(pointAt(s, 70).y, 100.0);
  EXPECT_DOUBLE_EQ(pointAt(s, 70.1).y, 0.0);
  EXPECT_TRUE(other.points.empty());

  // Mirroring negates X, so a marker is reached at its own negated value and colours start one
  // part earlier than unmirrored.
  d.ApplyDeviation(chart, 7, true, 1.0);
  EXPECT_EQ(s.points.size(), 1301u);
  EXPECT_EQ(pointAt(s, -60).color, kRed);  // mirrored: reached at the marker
  EXPECT_EQ(pointAt(s, -59.9).color, chart::kGreen);
  // Mirrored, X still rises along the series, so a read-out at -m finds the
  // curve at m: nothing lies beyond 75, everything below 70.
  for (size_t i = 1; i < s.points.size(); ++i) ASSERT_LT(s.points[i - 1].x, s.points[i].x) << i;
  const int last = static_cast<int>(s.points.size()) - 1;
  EXPECT_DOUBLE_EQ(chart::InterpolateSeries(s, 0, last, -75.0, false), 0.0);
  EXPECT_DOUBLE_EQ(chart::InterpolateSeries(s, 0, last, -65.0, false), 100.0);

  chart.setMonochrome(true);
  // The modifier scales X: value 10 is drawn at 20 and value 80 at 160.
  d.ApplyDeviation(chart, 7, false, 2.0);
  EXPECT_EQ(pointAt(s, 20).color, chart::kDarkGray);  // part 10
  EXPECT_EQ(pointAt(s, 160).color, Desaturate(kYellow));  // part 80, modifier not used for markers
}

TEST(DeviationTest, HistogramCountsFractionsAndUnknownType) {
  TDeviation d;
  d.AddMarkers({75}, {kRed});
  for (double v : {10.0, 10.0, 10.0, 80.0}) d.CalculateDeviation(v, 1);
  testing::FakeChart chart;
  auto& s = chart.addSeries(1);
  // Type 0 plots raw counts: three of the four values are 10.
  d.ApplyHistogram(chart, 1, 0, 1.0);
  EXPECT_DOUBLE_EQ(pointAt(s, 10).y, 3.0);
  EXPECT_EQ(pointAt(s, 75).color, kRed);  // reached at the marker
  // Type 1 plots fractions of the total: 3 of 4 gives 0.75.
  d.ApplyHistogram(chart, 1, 1, 1.0);
  EXPECT_DOUBLE_EQ(pointAt(s, 10).y, 0.75);
  d.ApplyHistogram(chart, 1, 5, 1.0);
  EXPECT_TRUE(s.points.empty());

  TDeviation empty;
  // A point is put in first to show that a deviation with no parts does not even clear the series.
  s.addXY(1, 1, {}, 0);
  empty.ApplyHistogram(chart, 1, 0, 1.0);
  EXPECT_EQ(s.points.size(), 1u);  // nothing happens without parts
}

}  // namespace
}  // namespace zk
