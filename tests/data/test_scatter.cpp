// The stereo scatter on the recording chart: pixel bins, the alpha rules of
// the three modes, the hull outline, and the accumulated hull against an
// outside monotone-chain reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <utility>

#include "core/colors.h"
#include "data/chart/scatter.h"
#include "support/fake_chart.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

namespace zk {
namespace scatter_tests {

using chart::TPolygon;
using testing::FakeChart;
using testing::FakeSeries;

constexpr chart::Color kRed = 0x0000FFu;  // stored colour word: red in the low byte
constexpr chart::Color kWhite = 0xFFFFFFu;

struct ScatterFixture : ::testing::Test {
  FakeChart chart;
  FakeSeries& marks = chart.addSeries(1);
  FakeSeries& line = chart.addSeries(2);
  chart::TScatterBins bins;
  void draw(int mode, const TPolygon& lr) {
    chart::DrawSQLR(mode, chart, {marks, line}, bins, lr, kRed, kWhite);
  }
};

TEST(ScatterColours, AlphaRulesAndBlend) {
  EXPECT_EQ(chart::CloudAlpha(1, 300), 25);  // 231 div 300 is 0: every bin at the floor
  EXPECT_EQ(chart::CloudAlpha(2, 2), 255);   // 115 * 2 + 25
  EXPECT_EQ(chart::CloudAlpha(1, 2), 140);
  EXPECT_EQ(chart::StarAlpha(3, 3), 255);
  EXPECT_EQ(chart::StarAlpha(1, 3), 102);
  EXPECT_EQ(chart::LissajousAlpha(0, 10), 25);
  EXPECT_EQ(chart::LissajousAlpha(9, 10), 232);  // Trunc(23.1 * 9) + 25
  // Source-over: opaque gives the colour, transparent the background.
  const chart::Color opaque = chart::BlendOver(kRed, kWhite, 255);
  EXPECT_EQ(opaque & 0xFF, 0xFFu);
  EXPECT_LE((opaque >> 8) & 0xFF, 1u);  // the blend's 256 steps leave at most 1 of white
  EXPECT_EQ(chart::BlendOver(kRed, kWhite, 0), kWhite);
  const chart::Color half = chart::BlendOver(kRed, kWhite, 128);
  EXPECT_EQ(half & 0xFF, 0xFFu);            // red stays
  EXPECT_NEAR((half >> 8) & 0xFF, 127, 1);  // green and blue halve
  EXPECT_EQ(half & 0xFF000000u, 0u);        // a stored colour word, no alpha
}

TEST_F(ScatterFixture, PointsOnOnePixelMakeOneBinDrawnAtTheFirstPoint) {
  // 1 px per unit on X, 5 px per unit on Y: 3.2 and 3.4 share a pixel.
  draw(chart::smCloud, {{3.2f, 10.0f}, {3.4f, 10.05f}, {50.0f, 50.0f}});
  ASSERT_EQ(marks.points.size(), 2u);
  EXPECT_TRUE(line.points.empty());
  // Ascending by count: the single point first, the bin of two last (on top).
  EXPECT_DOUBLE_EQ(marks.points[1].x, 3.2f);
  EXPECT_DOUBLE_EQ(marks.points[1].y, 10.0f);
  EXPECT_EQ(marks.points[1].color, chart::BlendOver(kRed, kWhite, chart::CloudAlpha(2, 2)));
  EXPECT_EQ(marks.points[0].color, chart::BlendOver(kRed, kWhite, chart::CloudAlpha(1, 2)));
  EXPECT_EQ(bins.Size(), 2u);
  EXPECT_EQ(marks.addsOutsideUpdate, 0);
}

TEST_F(ScatterFixture, BinsAreReusedAndStableInOrder) {
  TPolygon block;
  for (int i = 0; i < 40; ++i) block.push_back({static_cast<float>(i * 10), 50.0f});
  draw(chart::smCloud, block);
  EXPECT_EQ(bins.Size(), 40u);
  // Equal counts keep first-seen order.
  for (size_t i = 0; i < marks.points.size(); ++i) EXPECT_DOUBLE_EQ(marks.points[i].x, i * 10.0) << i;
  draw(chart::smCloud, {{1.0f, 1.0f}, {2.0f, 2.0f}});
  EXPECT_EQ(bins.Size(), 40u);  // no new records for a smaller block
  EXPECT_EQ(marks.points.size(), 2u);
}

TEST_F(ScatterFixture, StarJoinsEveryBinToTheOriginFadingIn) {
  draw(chart::smStar, {{10.0f, 10.0f}, {10.2f, 10.0f}, {20.0f, 30.0f}, {40.0f, 5.0f}});
  ASSERT_EQ(line.points.size(), 6u);  // three bins, two points each
  EXPECT_TRUE(marks.points.empty());
  for (size_t m = 0; m < 3; ++m) {
    EXPECT_EQ(line.points[2 * m].x, 0.0);
    EXPECT_EQ(line.points[2 * m].y, 0.0);
    const chart::Color c = chart::BlendOver(kRed, kWhite, chart::StarAlpha(static_cast<int>(m) + 1, 3));
    EXPECT_EQ(line.points[2 * m].color, c);
    EXPECT_EQ(line.points[2 * m + 1].color, c);
  }
  EXPECT_DOUBLE_EQ(line.points[5].x, 40.0);
}

TEST_F(ScatterFixture, LissajousKeepsOrderAndOtherModesDrawNothing) {
  const TPolygon lr = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  draw(chart::smLissajous, lr);
  ASSERT_EQ(line.points.size(), 4u);
  for (size_t j = 0; j < 4; ++j) {
    EXPECT_DOUBLE_EQ(line.points[j].x, lr[j].X);
    EXPECT_EQ(line.points[j].color, chart::BlendOver(kRed, kWhite, chart::LissajousAlpha(j, 4)));
  }
  draw(7, lr);
  EXPECT_TRUE(line.points.empty());
  EXPECT_TRUE(marks.points.empty());
  draw(chart::smCloud, {});
  EXPECT_TRUE(marks.points.empty());
}

TEST_F(ScatterFixture, HullOutlineIsClosedAndNeedsThreePoints) {
  chart::TStereoHull hull;
  hull.ComputeHull({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}});
  ASSERT_EQ(hull.Hull().size(), 4u);
  chart::DrawHull(chart, line, hull.Hull());
  ASSERT_EQ(line.points.size(), 5u);
  EXPECT_EQ(line.points.front().x, line.points.back().x);
  EXPECT_EQ(line.points.front().y, line.points.back().y);
  chart::THullPoints two(hull.Hull().begin(), hull.Hull().begin() + 2);
  chart::DrawHull(chart, line, two);
  EXPECT_TRUE(line.points.empty());
}

TEST(StereoHull, ClearRecyclesAndRestarts) {
  chart::TStereoHull hull;
  hull.ComputeHull({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}});
  EXPECT_TRUE(hull.Computed());
  EXPECT_EQ(hull.Coords(), 5u);
  // The next block keeps only the old hull's records as input.
  hull.ComputeHull({{1, 1}, {2, 2}});
  EXPECT_EQ(hull.Coords(), 6u);
  EXPECT_EQ(hull.UnusedCoords(), 0u);  // the spare one was taken again
  EXPECT_EQ(hull.Hull().size(), 4u);
  hull.Clear();
  EXPECT_FALSE(hull.Computed());
  EXPECT_TRUE(hull.Hull().empty());
  EXPECT_EQ(hull.UnusedCoords(), 6u);
  // After a reset the hull starts again from the next block alone.
  hull.ComputeHull({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  std::set<std::pair<float, float>> v;
  for (const TAngledPoint* p : hull.Hull()) v.insert({p->X, p->Y});
  EXPECT_EQ(v, (std::set<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  EXPECT_EQ(hull.UnusedCoords(), 2u);
}

// Andrew's monotone chain in the standard library only: the hull vertices
// of every point given, one "x y" a line, written with repr so nothing rounds.
const char* kMonotoneChain = R"PY(
import sys
pts = sorted(set(tuple(float(v) for v in l.split()) for l in open(sys.argv[1]) if l.strip()))
def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])
lower, upper = [], []
for p in pts:
    while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0: lower.pop()
    lower.append(p)
for p in reversed(pts):
    while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0: upper.pop()
    upper.append(p)
for p in lower[:-1] + upper[:-1]:
    print(repr(p[0]), repr(p[1]))
)PY";

TEST(StereoHull, AccumulatedHullMatchesAnOutsideReference) {
  test::TempDir dir;
  std::mt19937 rng(57);
  std::normal_distribution<float> g(0.0f, 20.0f);
  chart::TStereoHull hull;
  std::ofstream all(dir.str("points.txt"));
  for (int block = 0; block < 12; ++block) {
    TPolygon lr;
    const int n = 50 + block * 37;
    for (int i = 0; i < n; ++i) {
      const float l = g(rng), r = 0.4f * l + g(rng) * 0.5f;
      lr.push_back({l, r});
      all << std::to_string(double(l)).c_str() << ' ' << std::to_string(double(r)).c_str() << '\n';
    }
    hull.ComputeHull(lr);
  }
  all.close();
  // Compare through the same decimal text both sides read.
  std::set<std::pair<double, double>> mine;
  for (const TAngledPoint* p : hull.Hull())
    mine.insert({std::stod(std::to_string(double(p->X))), std::stod(std::to_string(double(p->Y)))});
  int rc = 0;
  std::istringstream out(test::RunPython(dir.path(), kMonotoneChain, {dir.str("points.txt")}, rc));
  ASSERT_EQ(rc, 0);
  std::set<std::pair<double, double>> ref;
  double x, y;
  while (out >> x >> y) ref.insert({x, y});
  ASSERT_GE(ref.size(), 4u);
  EXPECT_EQ(mine, ref);
}

}  // namespace scatter_tests
}  // namespace zk
