/*
 * Maps values to pixels and back linearly for the fake axes, and records each point a series is
 * given, counting those added outside a begin/end update.
 */
#include "support/fake_chart.h"

#include <cmath>

namespace zk::testing {

int FakeAxis::calcPosValue(double value) const {
  if (max_ == min_) return start_;
  // For the left axis, 0..100 on pixels 520..20, the value 25 gives 520 + 0.25 × (−500) = 395.
  return static_cast<int>(std::lround(start_ + (value - min_) / (max_ - min_) * (end_ - start_)));
}

double FakeAxis::calcPosPoint(int pixel) const {
  // A zero-pixel span maps every pixel to the minimum, which avoids a division by zero.
  if (end_ == start_) return min_;
  return min_ + static_cast<double>(pixel - start_) / (end_ - start_) * (max_ - min_);
}

size_t FakeSeries::addXY(double x, double y, const std::string& label, chart::Color color) {
  if (updateDepth <= 0) ++addsOutsideUpdate;
  points.push_back({x, y, label, color});
  return points.size() - 1;
}

FakeChart::FakeChart() = default;

FakeSeries& FakeChart::addSeries(int tag, bool active) {
  series_.push_back(std::make_unique<FakeSeries>(tag, active));
  return *series_.back();
}

}  // namespace zk::testing
