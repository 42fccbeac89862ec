// The mini windows' redraw work offscreen: the MPX power window's fetch of
// its 60 s window from an hour of history at 100 samples a second into its
// chart, one refresh of the main readings strip from the averagers, a
// finished 2051-point band scan redrawn with both traces and its balloons,
// and the compact FFT window drawing a 4096-bin spectrum.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "store_main_form.h"
#include "support/synthetic_scan.h"
#include "ui/chart/band_chart.h"
#include "views/mini/mini_band_scan.h"
#include "views/mini/mini_fft.h"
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

void BM_BandScanFinishedRedraw(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  auto w = ui::makeFormPtr<views::TsmdimBandScan>(&host, &host, clock);
  w->setGeometry(0, 0, 560, 260);
  host.vis.BS_Mini_Baloons = true;
  w->AlertForm(TAlertFlagSet{afgConfChange, afgPopulateVisuals});
  TsigBandScan& model = host.models.SigBandScan();
  ui::SetBalloonColors(model.PeakFinder(), host.cfg);
  auto send = [&](int id) {
    TBandScanInnerCommand c;
    c.CmdID = id;
    w->CheckBSCommand(c);
  };
  test::SyntheticSweep(model, send, 87500, 108000, 10);
  for (auto _ : state) {
    // The last data command and the finished one: both traces refilled,
    // then the chart drawn with its balloons and read-out.
    send(6);
    send(4);
    w->Chart()->replotNow();
  }
  state.counters["points"] = static_cast<double>(w->Chart()->Raw().count());
  state.counters["balloons"] = static_cast<double>(model.PeakFinder().BalloonBoxes().size());
}
BENCHMARK(BM_BandScanFinishedRedraw)->Unit(benchmark::kMillisecond);

void BM_FFTDrawSpectrum(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  auto w = ui::makeFormPtr<views::TsmdimFFT>(&host, &host, clock);
  w->setGeometry(0, 0, 560, 260);
  test::SyntheticSpectrum(host.models.SigFFT(), views::kFFTSources[0], 4096);
  for (auto _ : state) benchmark::DoNotOptimize(w->DrawSpectrum(true));
  state.counters["points"] = static_cast<double>(w->MaxSeries()->count());
}
BENCHMARK(BM_FFTDrawSpectrum)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
