#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/interpolate.h"

namespace {

TEST(InterpolateArrays, InsideAndBeyondTheSegments) {
  const std::vector<double> x = {0, 10, 20}, y = {0, 100, 400};
  struct Case {
    double at, value;
  } cases[] = {{15, 250}, {21, 430}, {-5, -50}, {0, 0}, {10, 100}, {20, 400}, {5, 50}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(zk::InterpolateArrays(x, y, 0, 2, c.at), c.value) << c.at;
}

TEST(InterpolateArrays, DegenerateInput) {
  const std::vector<double> x = {5, 5, 5}, y = {0, 100, 200};
  EXPECT_EQ(zk::InterpolateArrays(x, y, 0, 2, 0), 0);  // bracketing points share their x
  EXPECT_TRUE(std::isnan(zk::InterpolateArrays(x, y, -1, 3, 5)));
  EXPECT_TRUE(std::isnan(zk::InterpolateArrays(x, y, 0, -1, 5)));
  const std::vector<double> one = {1};
  EXPECT_TRUE(std::isnan(zk::InterpolateArrays(one, one, 0, 0, 1)));
  EXPECT_TRUE(std::isnan(zk::InterpolateArrays({}, {}, 0, 0, 1)));
  // Indices beyond the shorter array are clamped to it instead of reading past it.
  const std::vector<double> xs = {0, 10, 20, 30}, ys = {0, 100, 400};
  EXPECT_DOUBLE_EQ(zk::InterpolateArrays(xs, ys, 0, 10, 25), 550);
  // Last below first: the first index is used as the upper point.
  EXPECT_DOUBLE_EQ(zk::InterpolateArrays(xs, ys, 2, 1, 15), 250);
}

TEST(CoefAvgBuffer, AveragesWhatWasWrittenThenSlides) {
  zk::TCoefAvgBuffer b;
  b.BufSize = 4;
  b.Add(2);
  b.Add(4);
  EXPECT_DOUBLE_EQ(b.Avg, 3);
  EXPECT_EQ(b.Cnt, 2);
  b.Add(6);
  b.Add(8);
  EXPECT_DOUBLE_EQ(b.Avg, 5);
  b.Add(10);  // overwrites the 2
  EXPECT_DOUBLE_EQ(b.Avg, 7);
  EXPECT_EQ(b.Cnt, 4);
  EXPECT_EQ(b.Buf[0], 10);

  b.Reset();
  EXPECT_EQ(b.Cnt, 0);
  EXPECT_EQ(b.Avg, 0);
  b.Add(1);
  EXPECT_DOUBLE_EQ(b.Avg, 1);

  b.BufSize = 2;  // the owner shrinks the window: the ring is rebuilt
  b.Add(3);
  EXPECT_EQ(b.Buf.size(), 2u);
  EXPECT_EQ(b.Cnt, 2);
}

TEST(CoefAvgBuffer, ZeroSizeIgnoresEverything) {
  zk::TCoefAvgBuffer b;
  b.Add(5);
  b.Reset();
  EXPECT_TRUE(b.Buf.empty());
  EXPECT_EQ(b.Cnt, 0);
  EXPECT_EQ(b.Avg, 0);
}

}  // namespace
