// The MPX tab's two costs: one statistics header into the three deviation
// distributions (every 10 ms), and a forced redraw of a full 1301-bin
// distribution with its chart painted offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>

#include "ui/chart/chart_widget.h"
#include "views/store_main_form.h"
#include "views/tabs/mpx/tab_mpx.h"

namespace {

using namespace zk;

// One QApplication is made only if none exists yet and is never deleted. argc and argv are static
// because Qt needs them to stay valid as long as the application lives. The offscreen platform is
// set without overwriting a value already in the environment.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench_mpx";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
  }
}

// The amplitude a runs between 0.3 and 1.0, with VMin at -0.95 a and VMax at a. For example, i = 0
// gives a = 0.3, VMin -0.285 and VMax 0.3. Consecutive headers are 10 ms apart, written as 0.01 /
// 86400 of a day.
TDataBuffer Header(int i) {
  TDataBuffer b{};
  b.Dest = dbStereoDecoderIN;
  const double a = 0.3 + 0.7 * std::fabs(std::sin(i * 0.013));
  b.VMin = static_cast<float>(-a * 0.95);
  b.VMax = static_cast<float>(a);
  b.TimeStamp = 45800.0 + i * 0.01 / 86400.0;
  return b;
}

void BM_HeaderIntoDistributions(benchmark::State& state) {
  EnsureApp();
  ManualClock clock(0);
  test::StoreMainForm host(clock);
  auto tab = ui::makeFormPtr<views::TtbMPX>(&host, nullptr, clock);
  tab->AlertForm(TAlertFlagSet{afgConfChange});
  int i = 0;
  for (auto _ : state) tab->AddDSPStatData(Header(i++));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeaderIntoDistributions);

void BM_DeviationRedraw1301Bins(benchmark::State& state) {
  EnsureApp();
  ManualClock clock(0);
  test::StoreMainForm host(clock);
  host.resize(1200, 700);
  auto tab = ui::makeFormPtr<views::TtbMPX>(&host, nullptr, clock);
  tab->setGeometry(0, 0, 1200, 700);
  host.show();
  tab->AlertForm(TAlertFlagSet{afgConfChange});
  // 20000 headers go in before timing. If the distribution still has fewer than 1301 bins, the run
  // is reported as an error rather than timed on a partial chart.
  for (int i = 0; i < 20000; ++i) tab->AddDSPStatData(Header(i));
  if (tab->Dist(tab->Sig()).DevCount() < 1301) state.SkipWithError("distribution not full");
  for (auto _ : state) {
    tab->UpdateDeviationView(true);
    tab->DevChart()->replotNow();
  }
}
BENCHMARK(BM_DeviationRedraw1301Bins)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
