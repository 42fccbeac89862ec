/*
 * Finds the time window a history chart shows. It takes the newer of two moments, the histories'
 * last raw sample and the averager's LastEntry, and places the window so that it ends there. Zero
 * and non-finite times count as unknown.
 */
#include "data/chart/time_window.h"

#include <algorithm>
#include <cmath>

#include "data/signal/avg_peak.h"
#include "data/signal/history.h"

namespace zk::chart {

namespace {
// Date-times of 0 stand for "not yet" in the averager's fields.
bool known(double t) { return std::isfinite(t) && t != 0.0; }
}  // namespace

std::optional<TTimeWindow> HistoryTimeWindow(double lastSampleX, double newestX, double span) {
  if (!known(lastSampleX) && !known(newestX)) return std::nullopt;
  // Example: last sample 100.4, newest 100.5 and span 0.25 give the window [100.25, 100.5].
  const double end = !known(lastSampleX) ? newestX
                     : !known(newestX)   ? lastSampleX
                                         : std::max(lastSampleX, newestX);
  return TTimeWindow{end - span, end};
}

double LastSampleX(const TCustomSignalHistory& history) {
  const int n = history.GetSamplesCount(TSignalType::stRAW);
  // The last raw sample gives the X; without one the result is NaN, which known() rejects.
  return n > 0 ? history.GetSample(n - 1, TSignalType::stRAW)->X : NAN;
}

std::optional<TTimeWindow> HistoryTimeWindow(std::span<const TCustomSignalHistory* const> histories,
                                             const TAvgPeak* statistics, double span) {
  double last = NAN;
  for (const TCustomSignalHistory* h : histories) {
    const double x = h ? LastSampleX(*h) : NAN;
    // The test holds while last is still NaN, so the first known X is taken and later ones replace
    // it only when they are larger.
    if (known(x) && !(x <= last)) last = x;
  }
  return HistoryTimeWindow(last, statistics ? statistics->LastEntry : NAN, span);
}

std::optional<TTimeWindow> HistoryTimeWindow(const TCustomSignalHistory& history, const TAvgPeak* statistics,
                                             double span) {
  // Wraps the single history as a one-element list to reuse the list overload.
  const TCustomSignalHistory* one[] = {&history};
  return HistoryTimeWindow(one, statistics, span);
}

}  // namespace zk::chart
