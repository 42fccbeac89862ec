#include "data/signal/quality.h"

#include <algorithm>
#include <cmath>

#include "core/interpolate.h"

namespace zk {

namespace {

struct Table {
  int id;
  double x[10];
  double score[10];
};

constexpr Table kTables[] = {
    {100, {24, 25, 29, 32, 33, 37, 41, 43, 45, 47}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {108, {0, 0.02, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 1.0}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    {113, {0, 2, 3, 5, 7, 9, 10, 11, 15, 20}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    {114, {15, 18, 21, 23, 24, 27, 30, 33, 36, 40}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {115, {-34, -38, -42, -46, -50, -54, -58, -62, -66, -70}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
};
constexpr int kIfBandwidthId = 117;

}  // namespace

double TQMeasure::Score(int VVBID, double Value) {
  if (VVBID == kIfBandwidthId) return Value >= 128 ? 9.0 : 0.0;
  for (const Table& t : kTables)
    if (t.id == VVBID) return InterpolateArrays(t.x, t.score, 0, 9, Value);
  return 0.0;
}

void TQMeasure::Clear() {
  TS = 0.0;
  values_.clear();
}

void TQMeasure::SetValue(int VVBID, double Value) {
  if (std::isnan(Value)) return;
  auto it = std::find_if(values_.begin(), values_.end(), [&](const Entry& e) { return e.id == VVBID; });
  if (it == values_.end()) it = values_.insert(values_.end(), Entry{VVBID, Value, 0.0});
  it->value = Value;
  it->score = Score(VVBID, Value);
}

int TQMeasure::Quality() const {
  if (values_.empty()) return 0;
  int sum = 0;
  for (const Entry& e : values_) {
    // A score beyond the int range is clamped before truncation.
    const double s = std::isnan(e.score) ? 0.0 : std::clamp(std::trunc(e.score), 0.0, 9.0);
    sum += static_cast<int>(s);
  }
  return sum / static_cast<int>(values_.size());
}

namespace {

// Values count as equal within max(1e-4, 1e-4 * smaller magnitude).
bool nearlyEqual(double a, double b) {
  const double tol = std::max(1e-4, 1e-4 * std::min(std::abs(a), std::abs(b)));
  return std::abs(a - b) <= tol;
}

double cross(const TAngledPoint& o, const TAngledPoint& p, const TAngledPoint& q) {
  return (static_cast<double>(p.X) - o.X) * (static_cast<double>(q.Y) - o.Y) -
         (static_cast<double>(p.Y) - o.Y) * (static_cast<double>(q.X) - o.X);
}

double dist2(const TAngledPoint& o, const TAngledPoint& p) {
  const double dx = static_cast<double>(p.X) - o.X, dy = static_cast<double>(p.Y) - o.Y;
  return dx * dx + dy * dy;
}

}  // namespace

void FindConvexHull(std::vector<TAngledPoint*>& Points, std::vector<TAngledPoint*>& Hull) {
  Hull.clear();
  if (Points.size() < 4) return;
  // Pivot: lowest Y, then lowest X, with the tolerance. A scan rather than a
  // sort: a tolerant "equal" is not transitive, so it cannot order a sort.
  size_t pv = 0;
  for (size_t i = 1; i < Points.size(); ++i) {
    const TAngledPoint& a = *Points[i];
    const TAngledPoint& b = *Points[pv];
    const bool less = nearlyEqual(a.Y, b.Y) ? (!nearlyEqual(a.X, b.X) && a.X < b.X) : a.Y < b.Y;
    if (less) pv = i;
  }
  TAngledPoint* pivot = Points[pv];
  Points.erase(Points.begin() + static_cast<std::ptrdiff_t>(pv));
  const TAngledPoint& o = *pivot;
  // Angle order around the pivot; collinear points nearer first. Exact
  // distances refine the tolerant comparison and keep the order strict weak.
  std::stable_sort(Points.begin(), Points.end(), [&](const TAngledPoint* p, const TAngledPoint* q) {
    const double c = cross(o, *p, *q);
    if (c != 0.0) return c > 0.0;
    return dist2(o, *p) < dist2(o, *q);
  });
  Points.push_back(pivot);

  Hull.push_back(Points[0]);
  Hull.push_back(Points[1]);
  Hull.push_back(Points[2]);
  for (size_t i = 2; i < Points.size(); ++i) {
    while (Hull.size() > 1 && cross(*Hull[Hull.size() - 2], *Hull.back(), *Points[i]) <= 0.0) Hull.pop_back();
    Hull.push_back(Points[i]);
  }
}

}  // namespace zk
