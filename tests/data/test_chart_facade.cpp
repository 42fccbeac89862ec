/*
 * Tests the chart facade's Rect arithmetic, the AutoRepaintOff scope guard, forEachTagged and
 * FakeChart's linear axes. The rects read as (left, top, right, bottom), with touching edges
 * counted apart. The guard puts back whatever setting it found.
 */
#include <gtest/gtest.h>

#include "data/chart/chart.h"
#include "support/fake_chart.h"

namespace zk {
namespace {

TEST(ChartFacadeTest, RectGeometry) {
  const chart::Rect a{0, 0, 10, 10}, b{5, 8, 20, 30}, c{10, 0, 20, 10};
  EXPECT_TRUE(a.intersects(b));
  EXPECT_FALSE(a.intersects(c));  // touching edges do not overlap
  EXPECT_EQ(a.intersected(b), (chart::Rect{5, 8, 10, 10}));
  EXPECT_TRUE(a.intersected(c).empty());
  EXPECT_EQ(a.united(b), (chart::Rect{0, 0, 20, 30}));
  // An empty rect adds nothing to a union.
  EXPECT_EQ(chart::Rect{}.united(b), b);
  EXPECT_EQ(a.grown(1), (chart::Rect{-1, -1, 11, 11}));
}

TEST(ChartFacadeTest, RepaintSwitchIsRestoredAndTagsSelectSeries) {
  testing::FakeChart chart;
  chart.setAutoRepaint(false);
  {
    chart::AutoRepaintOff off(chart);
    EXPECT_FALSE(chart.autoRepaint());
  }
  EXPECT_FALSE(chart.autoRepaint());  // the previous setting, not "on"
  chart.setAutoRepaint(true);
  {
    chart::AutoRepaintOff off(chart);
    EXPECT_FALSE(chart.autoRepaint());
  }
  EXPECT_TRUE(chart.autoRepaint());

  chart.addSeries(1);
  chart.addSeries(2);
  chart.addSeries(1);
  int seen = 0;
  // Of three series, only the two tagged 1 are visited.
  chart::forEachTagged(chart, 1, [&](chart::ISeries& s) {
    EXPECT_EQ(s.tag(), 1);
    ++seen;
  });
  EXPECT_EQ(seen, 2);
}

TEST(ChartFacadeTest, FakeAxesAreLinearBothWays) {
  testing::FakeChart chart;
  EXPECT_EQ(chart.bottomAxis().calcPosValue(0), 10);
  EXPECT_EQ(chart.bottomAxis().calcPosValue(500), 510);
  // The left axis is inverted at 5 px a unit from 520: 0 maps to 520, 100 to 20, and pixel 270
  // maps back to (520-270)/5 = 50.
  EXPECT_EQ(chart.leftAxis().calcPosValue(0), 520);
  EXPECT_EQ(chart.leftAxis().calcPosValue(100), 20);
  EXPECT_DOUBLE_EQ(chart.leftAxis().calcPosPoint(270), 50);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().calcPosPoint(chart.bottomAxis().calcPosValue(123)), 123);
}

}  // namespace
}  // namespace zk
