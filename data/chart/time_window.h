#pragma once
// The time window of a history chart: every chart that draws signal
// histories over time (the history windows, the loudness window, the graphs
// tab, the MPX tab's power page) shows the span that ends at the newest
// moment of what it draws, by this one rule.
#include <optional>
#include <span>

namespace zk {
class TCustomSignalHistory;
class TAvgPeak;
}  // namespace zk

namespace zk::chart {

// A time window of a history chart: start .. end as date-times.
struct TTimeWindow {
  double start = 0.0;
  double end = 0.0;
  bool operator==(const TTimeWindow&) const = default;
};

// The time window of a history chart, span (days) long: it ends at the
// newest moment known of the trace it shows, its last sample or the newest
// time its source has reported, whichever is later. That time (the stamp of
// the latest statistics) is now while live and the recording's time in a
// replay, also while the history holds no value yet (the first minute of a
// power measurement, after a retune). A history younger than the span is
// drawn into the window up to that moment, never into one that runs past
// it. None while neither is known (0 or not a number): the chart keeps the
// window it shows.
std::optional<TTimeWindow> HistoryTimeWindow(double lastSampleX, double newestX, double span);

// The X of a history's last raw sample; NaN while it has none.
double LastSampleX(const TCustomSignalHistory& history);

// The same for the histories a chart draws (null ones are skipped) and the
// averager whose LastEntry is the newest statistics' time (null: not known).
// The signal store stamps it on the MPX power averager with every MPX
// statistics header, whether or not a value came with it.
std::optional<TTimeWindow> HistoryTimeWindow(std::span<const TCustomSignalHistory* const> histories,
                                             const TAvgPeak* statistics, double span);
std::optional<TTimeWindow> HistoryTimeWindow(const TCustomSignalHistory& history, const TAvgPeak* statistics,
                                             double span);

}  // namespace zk::chart
