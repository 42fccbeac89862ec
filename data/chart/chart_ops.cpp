/*
 * Axis-fitting, interpolation and tick-label routines that work only through the IChart, IAxis and
 * ISeries interfaces and keep no state between calls. The zoom routines read the present axis
 * ranges and set new ones. InterpolateSeries does the linear interpolation, and LevelInside wraps
 * it in a check that x lies within the series' valued points. The tick routines are pure functions
 * of their arguments: they pick distinct label precision, clock-friendly time steps and coarser
 * fixed steps, and they test labels for overlap.
 */
#include "data/chart/chart_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

namespace zk::chart {

void ZoomChart(IChart& chart, double minX, double maxX, double minY, double maxY, double marginX,
               double marginY) {
  // Example: minY 0, maxY 10, marginY 0.1 gives d = 1 and the axis [-1, 11]. With maxY below minY,
  // d is negative and lo ends up above hi, hence the swap.
  const double d = (maxY - minY) * marginY;
  double lo = minY - d, hi = maxY + d;
  if (lo > hi) std::swap(lo, hi);
  chart.leftAxis().setMinMax(lo, hi);
  const double e = (maxX - minX) * marginX;
  lo = minX - e, hi = maxX + e;
  if (lo > hi) std::swap(lo, hi);
  chart.bottomAxis().setMinMax(lo, hi);
}

void CenterChart(IChart& chart, double minX, double maxX, double minY, double maxY) {
  IAxis& left = chart.leftAxis();
  // The span is kept even when the data is wider than it: h turns negative and the data overhangs
  // both ends equally. Example: span 20, data 0..10, h = 5, axis [-5, 15].
  const double h = ((left.maximum() - left.minimum()) - (maxY - minY)) / 2;
  left.setMinMax(minY - h, maxY + h);
  IAxis& bottom = chart.bottomAxis();
  const double w = ((bottom.maximum() - bottom.minimum()) - (maxX - minX)) / 2;
  bottom.setMinMax(minX - w, maxX + w);
}

void AutoZoom(IChart& chart, const TMinMaxRect& mm, double ix, double iy, double modifierX,
              double modifierY) {
  // A NaN range compares false and so is left alone, like an empty one.
  const double lo = mm.MinY * modifierY, hi = mm.MaxY * modifierY;
  // Example: MinY -2, MaxY 8, iy 0.1 gives d = 1 and [-3, 9]. A flat range (lo == hi) fails the
  // test, so the axis keeps its range.
  const double d = (hi - lo) * iy;
  if (hi + d > lo - d) chart.leftAxis().setMinMax(lo - d, hi + d);
  const double l = mm.MinX * modifierX, r = mm.MaxX * modifierX;
  const double e = (r - l) * ix;
  if (r + e > l - e) chart.bottomAxis().setMinMax(l - e, r + e);
}

void UpdateMinMax(TMinMaxRect& mm, double x, double y) {
  // NaN compares false, so a NaN field takes the value.
  if (!(mm.MinX <= x)) mm.MinX = x;
  if (!(mm.MaxX >= x)) mm.MaxX = x;
  if (!(mm.MinY <= y)) mm.MinY = y;
  if (!(mm.MaxY >= y)) mm.MaxY = y;
}

double InterpolateSeries(const ISeries& series, int first, int last, double value, bool byY) {
  const int count = static_cast<int>(std::min<size_t>(series.count(), std::numeric_limits<int>::max()));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A count beyond int range is capped first, so the int indices below stay valid.
  if (count < 2 || first < 0 || last < 0) return nan;
  // Indices past the end would read outside the series.
  first = std::min(first, count - 1);
  last = std::min(last, count - 1);
  auto x = [&](int i) { return series.xValue(static_cast<size_t>(i)); };
  auto y = [&](int i) { return series.yValue(static_cast<size_t>(i)); };
  if (!byY) {
    // The default of last + 1 (clamped below) extends the end segment when no valued point lies
    // right of value.
    int i = last + 1;
    if (last >= first) {
      for (int k = first; k <= last; ++k)
        if (!std::isnan(y(k)) && x(k) > value) {
          i = k;
          break;
        }
    }
    i = std::clamp(i, 1, count - 1);
    int j = i - 1;
    if (j >= first) {
      // Steps back over null points so the segment joins valued neighbours. Example: x 0..3, y 0,
      // 10, NaN, 30 and value 2.5 gives i = 3 and j = 1, so 10 + 20 * 1.5 / 2 = 25.
      for (int steps = i - first; steps > 0 && j >= 0 && std::isnan(y(j)); --steps) --j;
    }
    if (j < 0) j = 0;
    if (x(i) == x(j)) return 0.0;
    return y(j) + (y(i) - y(j)) * (value - x(j)) / (x(i) - x(j));
  }
  int i;
  // In ascending index order it finds the first point above value. With last below first, it scans
  // last..first for the first point below value instead. Null points are not skipped here.
  if (last >= first) {
    i = last + 1;
    for (int k = first; k <= last; ++k)
      if (y(k) > value) {
        i = k;
        break;
      }
  } else {
    i = first + 1;
    for (int k = last, n = first - last + 1; n > 0 && k < count; ++k, --n)
      if (y(k) < value) {
        i = k;
        break;
      }
  }
  i = std::clamp(i, 1, count - 1);
  if (y(i) == y(i - 1)) return 0.0;
  return x(i - 1) + (x(i) - x(i - 1)) * (value - y(i - 1)) / (y(i) - y(i - 1));
}

double LevelInside(const ISeries& series, double x) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const size_t n = series.count();
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  size_t held = 0;
  for (size_t i = 0; i < n; ++i) {
    if (std::isnan(series.yValue(i))) continue;
    lo = std::min(lo, series.xValue(i));
    hi = std::max(hi, series.xValue(i));
    ++held;
  }
  // Only valued points set the x range that value must lie in, but the interpolation still runs
  // over every index.
  if (held < 2 || n > size_t(std::numeric_limits<int>::max()) || !(x >= lo && x <= hi)) return nan;
  return InterpolateSeries(series, 0, static_cast<int>(n) - 1, x, false);
}

int DistinctTickPrecision(const std::vector<double>& ticks, char format, int precision) {
  constexpr int kMost = 17;  // digits that tell any two doubles apart
  // Any format other than 'e' or 'f' falls back to 'g'.
  const char spec[] = {'%', '.', '*', format == 'e' || format == 'f' ? format : 'g', '\0'};
  auto label = [&](double v, int p) {
    char buf[512];  // a whole "%.17f" of the largest double
    std::snprintf(buf, sizeof buf, spec, p, v);
    return std::string(buf);
  };
  auto apart = [&](int p) {
    for (size_t i = 1; i < ticks.size(); ++i)
      if (ticks[i] != ticks[i - 1] && label(ticks[i], p) == label(ticks[i - 1], p)) return false;
    return true;
  };
  int p = std::max(precision, 0);
  while (p < kMost && !apart(p)) ++p;
  return p;
}

double TimeTickStep(double stepDays) {
  constexpr double kSecondsPerDay = 86400.0;
  static constexpr double kSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                      600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
  const double s = stepDays * kSecondsPerDay;
  // Steps under 1/1.5 s or over 1.5 days, and NaN, return unchanged. The strict < below keeps the
  // smaller candidate on a tie.
  if (!(s >= kSteps[0] / 1.5) || s > kSteps[std::size(kSteps) - 1] * 1.5) return stepDays;
  // Nearest by ratio: 8.64 s reads as 10 s, 4 s as 5 s.
  double best = kSteps[0];
  for (double c : kSteps)
    if (std::fabs(std::log(c / s)) < std::fabs(std::log(best / s))) best = c;
  return best / kSecondsPerDay;
}

bool TickLabelsCrowded(std::vector<TickLabelSpan> labels, double gap) {
  // The labels are taken by value, so sorting leaves the caller's list alone. Fewer than two
  // labels are never crowded.
  std::sort(labels.begin(), labels.end(), [](const TickLabelSpan& a, const TickLabelSpan& b) { return a.at < b.at; });
  for (size_t i = 1; i < labels.size(); ++i)
    if (labels[i].at - labels[i - 1].at < (labels[i].extent + labels[i - 1].extent) / 2 + gap) return true;
  return false;
}

double CoarserTickStep(double step, int n) {
  static constexpr double kMantissa[] = {1, 2, 5};
  if (n <= 0) return step;
  // Example: n = 4 gives 4 % 3 = 1 (mantissa 2) and 4 / 3 = 1 (times 10), so 10 dB becomes 200 dB.
  return step * kMantissa[n % 3] * std::pow(10.0, n / 3);
}

}  // namespace zk::chart
