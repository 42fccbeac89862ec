// The graphs tab's redraw offscreen at its heaviest: 18 checked signals of an
// hour of 10 ms samples each (360,000), the X span at one hour, so every
// sample is in the window and read; the chart gets what shows of them per
// pixel column (points_drawn), and is painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QSlider>
#include <cmath>
#include <cstdlib>

#include "views/store_main_form.h"
#include "ui/chart/chart_widget.h"
#include "views/tabs/graphs/tab_graphs.h"

namespace {

using namespace zk;

void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench_graphs";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
  }
}

constexpr int kSignals = 18, kSamples = 360000;

void BM_RefreshGraphsHour(benchmark::State& state) {
  EnsureApp();
  ManualClock clock(0);
  test::StoreMainForm host(clock, false);
  TVisualValueList& defs = host.defs;
  int n = 0;
  for (auto& d : defs) {
    d.Visible = 1;
    d.SigVisible = n++ < kSignals ? 1 : 0;
  }
  host.vis.GR_X_SPAN = 360;
  host.store.ApplyDefinitions(defs);
  host.resize(1200, 600);
  auto* tab = ui::makeForm<views::TtbGraphs>(&host, &host, clock);
  tab->SetSignalStore(&host.store);
  tab->setGeometry(0, 0, 1200, 600);
  tab->AlertForm(TAlertFlagSet{afgConfChange, afgPopulateVisuals});
  n = 0;
  for (auto& d : defs) {
    if (!d.SigVisible) continue;
    TCustomSignalHistory& h = tab->FindSig(d.ID)->History();
    for (int i = 0; i < kSamples; ++i)
      h.AddValue(46000.0 + i * 0.01 / 86400.0, 10 + 3 * n + 5 * std::sin(i * 1e-3 + n));
    ++n;
  }
  host.show();
  // 0: the whole redraw; 1: only the store's samples into the series; 2: only the painting.
  const int part = static_cast<int>(state.range(0));
  tab->RefreshGraphs(true);
  for (auto _ : state) {
    if (part != 2) tab->RefreshGraphs(true);
    if (part != 1) tab->Chart()->replotNow();
  }
  state.counters["points_drawn"] = static_cast<double>(tab->Chart()->series(0).count());
  ui::shutdown(tab);
}
BENCHMARK(BM_RefreshGraphsHour)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
