/*
 * Checks the quality score and the convex-hull helper. TQMeasure::Score maps a measurement id and
 * value to a score from a per-id table, and an unknown id scores 0. A TQMeasure keeps one entry
 * per id, clamps each score to 0..9 and reports the truncated mean. FindConvexHull takes pointers
 * to the caller's points and replaces the output list with pointers into those same records, going
 * counter-clockwise with the pivot last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/signal/quality.h"

namespace zk {
namespace {

TEST(QMeasureTest, TableScores) {
  struct Case {
    int id;
    double value, score;
  } cases[] = {
      {100, 35, 4.5}, {100, 50, 10.5}, {100, 47, 9},     {114, 10, -5.0 / 3}, {115, -50, 4},
      {115, -20, -3.5}, {113, 4, 6.5}, {108, 0.5, 0.7692307692307692},   {117, 127, 0},
      {117, 128, 9},  {999, 50, 0},
  };
  // Table values: id 100 at 50 scores 10.5, above the 0..9 range that Quality clamps to. Id 117
  // jumps from 0 at 127 to 9 at 128, and id 999 has no table.
  for (const Case& c : cases) EXPECT_NEAR(TQMeasure::Score(c.id, c.value), c.score, 1e-9) << c.id << " " << c.value;
}

TEST(QMeasureTest, QualityIsTheTruncatedMeanOfClampedScores) {
  TQMeasure q;
  // An empty measure reads 0.
  EXPECT_EQ(q.Quality(), 0);
  q.SetValue(100, 47);
  EXPECT_EQ(q.Quality(), 9);
  // A NaN value is dropped: id 100 keeps 47, and no second entry appears.
  q.SetValue(100, NAN);
  EXPECT_EQ(q.Quality(), 9);
  ASSERT_EQ(q.Entries().size(), 1u);
  EXPECT_EQ(q.Entries()[0].value, 47);

  // Setting an existing id replaces its value in place.
  q.SetValue(100, 50);  // 10.5 counts as 9
  q.SetValue(114, 24);  // 4
  q.SetValue(113, 20);  // 0
  // The mean of 4.33 is truncated to 4.
  EXPECT_EQ(q.Quality(), 4);  // 13 / 3
  q.SetValue(114, 10);  // -1.67 counts as 0
  // Clamped scores 9 + 0 + 0 over three entries give 3.
  EXPECT_EQ(q.Quality(), 3);
  q.SetValue(500, 1);  // unknown id: score 0, still counted
  // Four entries with scores 9, 0, 0 and 0: 9 / 4 = 2.25 truncates to 2.
  EXPECT_EQ(q.Quality(), 2);
  EXPECT_EQ(q.Entries().back().id, 500);

  // Clear also resets the time stamp TS.
  q.TS = 45000;
  q.Clear();
  EXPECT_EQ(q.TS, 0);
  EXPECT_EQ(q.Quality(), 0);
}

// Copies each hull point's coordinates, so a whole hull compares in one EXPECT_EQ.
std::vector<std::pair<float, float>> coords(const std::vector<TAngledPoint*>& v) {
  std::vector<std::pair<float, float>> out;
  for (auto* p : v) out.emplace_back(p->X, p->Y);
  return out;
}

TEST(ConvexHullTest, SquareWithCentre) {
  std::vector<TAngledPoint> pts{{0.5f, 0.5f}, {0, 1}, {1, 1}, {0, 0}, {1, 0}};
  std::vector<TAngledPoint*> list;
  for (auto& p : pts) list.push_back(&p);
  std::vector<TAngledPoint*> hull;
  FindConvexHull(list, hull);
  using P = std::pair<float, float>;
  // The centre point is dropped. The outline runs counter-clockwise from (1, 0) and ends at the
  // pivot (0, 0).
  EXPECT_EQ(coords(hull), (std::vector<P>{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
  // References into the caller's records, not copies.
  EXPECT_EQ(hull.back(), &pts[3]);
}

TEST(ConvexHullTest, CollinearAndTooFewPoints) {
  std::vector<TAngledPoint> line{{3, 3}, {0, 0}, {4, 4}, {1, 1}, {2, 2}};
  std::vector<TAngledPoint*> list;
  for (auto& p : line) list.push_back(&p);
  // The output starts with a stale entry, to show that the list is replaced rather than appended
  // to.
  std::vector<TAngledPoint*> hull{&line[0]};
  FindConvexHull(list, hull);
  using P = std::pair<float, float>;
  // All points lie on y = x, so only the nearest point (1, 1) and the pivot (0, 0) remain.
  EXPECT_EQ(coords(hull), (std::vector<P>{{1, 1}, {0, 0}}));

  // The first three points (3, 3), (0, 0) and (4, 4) give an empty hull.
  list.resize(3);
  FindConvexHull(list, hull);
  EXPECT_TRUE(hull.empty());
}

TEST(ConvexHullTest, ManyPointsGiveAConvexCounterClockwiseOutline) {
  // A deterministic cloud with many near-equal coordinates around the pivot.
  std::vector<TAngledPoint> pts;
  // A fixed linear congruential generator makes the cloud the same on every run, with values in
  // -1..1 in steps of 0.001.
  uint32_t seed = 12345;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>((seed >> 8) % 2001) / 1000.0f - 1.0f;
  };
  for (int i = 0; i < 500; ++i) pts.push_back({rnd(), rnd()});
  // Twenty points 0.00001 apart on y = -1 tie on the lowest row and put near-equal keys into the
  // pivot choice and the angle sort.
  for (int i = 0; i < 20; ++i) pts.push_back({i * 0.00001f, -1.0f});  // near-ties on the lowest row
  std::vector<TAngledPoint*> list;
  for (auto& p : pts) list.push_back(&p);
  std::vector<TAngledPoint*> hull;
  FindConvexHull(list, hull);
  ASSERT_GE(hull.size(), 4u);
  // Cross product in double: positive when o->a->b turns left.
  auto cross = [](const TAngledPoint& o, const TAngledPoint& a, const TAngledPoint& b) {
    return (double(a.X) - o.X) * (double(b.Y) - o.Y) - (double(a.Y) - o.Y) * (double(b.X) - o.X);
  };
  const size_t n = hull.size();
  for (size_t i = 0; i < n; ++i) {
    const TAngledPoint& a = *hull[i];
    const TAngledPoint& b = *hull[(i + 1) % n];
    // Left turns; only at the closing joint (pivot, first, second) may the
    // outline run straight, since the nearest point of smallest angle starts it.
    if (i + 1 < n)
      EXPECT_GT(cross(a, b, *hull[(i + 2) % n]), 0.0) << i;
    else
      EXPECT_GE(cross(a, b, *hull[1]), 0.0);
    // Every point must lie on or left of each edge, with 1e-6 allowed for float rounding.
    for (const auto& p : pts) EXPECT_GE(cross(a, b, p), -1e-6);  // nothing outside
  }
}

}  // namespace
}  // namespace zk
