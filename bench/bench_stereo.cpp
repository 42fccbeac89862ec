// The stereo quality tab's drawing of one sample block (1,625 L/R pairs, the
// 10 ms block at 162.5 kHz): binning by pixel, the hull from the last hull
// plus the block, and the scatter and hull into the chart, painted offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ui/chart/chart_widget.h"
#include "views/store_main_form.h"
#include "views/tabs/stereo/tab_stereo_quality.h"

namespace {

using namespace zk;

void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench_stereo";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
  }
}

constexpr int kPairs = 1625;

void BM_StereoBlock(benchmark::State& state) {
  EnsureApp();
  ManualClock clock(0);
  test::StoreMainForm host(clock);
  host.resize(900, 700);
  auto tab = ui::makeFormPtr<views::TtbStereoQuality>(&host, nullptr, clock);
  tab->setGeometry(0, 0, 900, 700);
  host.show();
  tab->AlertForm(TAlertFlagSet{afgConfChange});
  std::vector<float> lr(2 * kPairs);
  int block = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kPairs; ++i) {
      const double t = (block * kPairs + i) / 162500.0;
      lr[2 * i] =
          static_cast<float>(0.5 * std::sin(2 * M_PI * 1000 * t) + 0.1 * std::sin(2 * M_PI * 7300 * t));
      lr[2 * i + 1] = static_cast<float>(0.4 * std::sin(2 * M_PI * 3000 * t + 0.3));
    }
    ++block;
    clock.advanceMs(200);  // every block is drawn
    TDataBuffer b{};
    b.Dest = dbLRdi;
    b.SamplesType = ndtSingle;
    b.Data = reinterpret_cast<uint8_t*>(lr.data());
    b.DataSize = static_cast<int32_t>(lr.size() * sizeof(float));
    state.ResumeTiming();
    tab->AddDSPData(b);
    tab->Chart()->replotNow();
  }
  state.counters["bins"] = tab->GetStat()[1];
}
BENCHMARK(BM_StereoBlock)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
