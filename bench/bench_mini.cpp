// The mini windows' redraw work offscreen: the MPX power window's fetch of
// its 60 s window from an hour of history at 100 samples a second into its
// chart, and one refresh of the main readings strip from the averagers.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "store_main_form.h"
#include "views/mini/mini_history.h"
#include "views/mini/mini_main.h"

namespace {

using namespace zk;

void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench_mini";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
  }
}

void BM_MPXPowerFetch(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  TCustomSignalHistory& h = host.store.FindSig(105)->History();
  constexpr double kDay0 = 46000.0, kStep = 0.01 / 86400.0;
  for (int i = 0; i < 3600 * 100; ++i) h.AddValue(kDay0 + i * kStep, -3.0 + (i % 200) * 0.01);
  auto w = ui::makeFormPtr<views::TsmdimMPXPower>(&host, &host, clock);
  w->setGeometry(0, 0, 260, 200);
  w->AlertForm(TAlertFlagSet{afgConfChange});
  for (auto _ : state) {
    w->UpdateSignal(true);
    benchmark::DoNotOptimize(w->Series()->count());
  }
  state.counters["points"] = static_cast<double>(w->Series()->count());
}
BENCHMARK(BM_MPXPowerFetch)->Unit(benchmark::kMicrosecond);

void BM_StripUpdate(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  for (int id : {100, 104, 106, 107, 109, 110, 113}) host.store.FindAP(id)->PutValue(10.0);
  auto w = ui::makeFormPtr<views::TsmdimMain>(&host, &host, clock);
  w->setGeometry(0, 0, 260, 200);
  w->AlertForm(TAlertFlagSet{afgConfChange});
  int i = 0;
  for (auto _ : state) {
    host.store.FindAP(104)->PutValue(50.0 + (++i % 20));
    w->UpdateSignals(true);
  }
}
BENCHMARK(BM_StripUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
