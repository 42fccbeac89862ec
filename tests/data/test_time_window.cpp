// The one rule of every history chart's time window: it ends at the newest
// moment of what the chart draws.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/clock.h"
#include "data/chart/time_window.h"
#include "data/signal/avg_peak.h"
#include "data/signal/history.h"

namespace zk::test {
namespace {

using chart::HistoryTimeWindow;
using chart::TTimeWindow;

constexpr double kDay0 = 46000.0;          // a date-time in 2025
constexpr double kSecond = 1.0 / 86400.0;  // in days

// The time axis ends at the newest moment of the trace: its last sample,
// or the newest statistics when later (the power comes every 10 s, a
// history emptied by a retune has none for a minute), live as in a replay
// whose recording lies days back; nothing known keeps the chart's window.
TEST(HistoryTimeWindow, EndsAtTheNewestMomentOfTheTrace) {
  const double s = kSecond, span = 60 * s, now = kDay0 + 3600 * s, recorded = kDay0 - 2.25;
  struct Case {
    const char* what;
    double lastSample, newest;
    std::optional<TTimeWindow> window;
  } cases[] = {
      {"live, a value just in", now, now, TTimeWindow{now - span, now}},
      {"live, 9 s after the last value", now - 9 * s, now, TTimeWindow{now - span, now}},
      {"live, no value yet (start, retune)", NAN, now, TTimeWindow{now - span, now}},
      {"averager emptied, history not", now, 0.0, TTimeWindow{now - span, now}},
      {"replay, no value yet", NAN, recorded, TTimeWindow{recorded - span, recorded}},
      {"replay, values", recorded - 4 * s, recorded, TTimeWindow{recorded - span, recorded}},
      {"nothing known", NAN, 0.0, std::nullopt},
      {"nothing known (zeros)", 0.0, 0.0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto w = HistoryTimeWindow(c.lastSample, c.newest, span);
    ASSERT_EQ(w.has_value(), c.window.has_value());
    if (!w) continue;
    EXPECT_NEAR(w->start, c.window->start, 1e-9);
    EXPECT_NEAR(w->end, c.window->end, 1e-9);
  }
  // As the charts read it: a history's last sample, the newest statistics
  // of the averager that stamps them (none without it).
  ManualClock clock{0};
  TCustomSignalHistory history;
  TAvgPeak ap(105, clock);
  EXPECT_TRUE(std::isnan(chart::LastSampleX(history)));
  EXPECT_FALSE(HistoryTimeWindow(history, &ap, span).has_value());
  ap.LastEntry = now;
  EXPECT_NEAR(HistoryTimeWindow(history, &ap, span)->end, now, 1e-9);
  history.AddValue(now - 9 * s, 3.0);
  EXPECT_NEAR(HistoryTimeWindow(history, &ap, span)->end, now, 1e-9);
  EXPECT_NEAR(HistoryTimeWindow(history, nullptr, span)->end, now - 9 * s, 1e-9);
  ap.Clear();
  EXPECT_NEAR(HistoryTimeWindow(history, &ap, span)->end, now - 9 * s, 1e-9);
}

// A chart of several traces (the loudness window's three, the graphs tab's
// checked signals) ends at the newest of them, whichever it is; a young
// history (some seconds of a minute) is drawn into the minute up to its
// last value, never into the minute after its first one.
TEST(HistoryTimeWindow, SeveralTracesEndAtTheNewestOfThem) {
  const double s = kSecond, span = 60 * s, t0 = kDay0 + 7200 * s;
  ManualClock clock{0};
  TCustomSignalHistory young, older, empty, lone;
  for (int i = 0; i < 5; ++i) young.AddValue(t0 + i * s, -23.0 + i);
  for (int i = 0; i < 30; ++i) older.AddValue(t0 - 40 * s + i * s, 50.0);
  lone.AddValue(t0 + 2 * s, NAN);  // a statistics header without a value still has its time
  const TCustomSignalHistory* traces[] = {&older, nullptr, &empty, &young};
  auto w = HistoryTimeWindow(traces, nullptr, span);
  ASSERT_TRUE(w.has_value());
  EXPECT_NEAR(w->end, t0 + 4 * s, 1e-9) << "the young trace's last value, not its first plus a minute";
  EXPECT_NEAR(w->start, t0 + 4 * s - span, 1e-9);
  const TCustomSignalHistory* oldOnly[] = {&older, &empty};
  EXPECT_NEAR(HistoryTimeWindow(oldOnly, nullptr, span)->end, t0 - 11 * s, 1e-9);
  const TCustomSignalHistory* loneOnly[] = {&lone};
  EXPECT_NEAR(HistoryTimeWindow(loneOnly, nullptr, span)->end, t0 + 2 * s, 1e-9);
  // The statistics run on past every trace (a meter that stopped, values
  // that come every ten seconds): the window follows them.
  TAvgPeak ap(105, clock);
  ap.LastEntry = t0 + 9 * s;
  EXPECT_NEAR(HistoryTimeWindow(traces, &ap, span)->end, t0 + 9 * s, 1e-9);
  const TCustomSignalHistory* none[] = {&empty, nullptr};
  EXPECT_NEAR(HistoryTimeWindow(none, &ap, span)->end, t0 + 9 * s, 1e-9);
  EXPECT_FALSE(HistoryTimeWindow(none, nullptr, span).has_value());
  EXPECT_FALSE(HistoryTimeWindow(std::span<const TCustomSignalHistory* const>{}, nullptr, span).has_value());
}

}  // namespace
}  // namespace zk::test
