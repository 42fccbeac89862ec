// The mini windows' redraw work offscreen: the MPX power window's fetch of
// its 60 s window from an hour of history at 100 samples a second into its
// chart, one refresh of the main readings strip from the averagers, and the
// RDS window's handling of one group's changes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "store_main_form.h"
#include "support/mini_feeds.h"
#include "views/mini/mini_history.h"
#include "views/mini/mini_main.h"
#include "views/mini/mini_rds.h"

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

// The RDS window's work for one group over a 1000-group station stream
// (PS, RadioText with some errored groups): every change of the group
// applied, the raw line, light and BER graph updated. The window is hidden,
// so no painting is measured; the collector's own work is left out.
void BM_MiniRDSAddRDSData(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  auto w = ui::makeFormPtr<views::TsmdimRDS>(&host, &host, clock);
  w->setGeometry(0, 0, 520, 200);
  std::vector<rds::RDSGroupInput> groups;
  const uint16_t pi = 0xD3C2;
  while (groups.size() < 1000) {
    for (int seg = 0; seg < 4; ++seg) {
      rds::RDSGroupInput g;
      g.Blocks[0] = pi;
      g.Blocks[1] = test::TRdsFeed::BlockB(0, false, true, 10, 1 << 3 | seg);
      g.Blocks[2] = 0xE36E;
      g.Blocks[3] = 0x4142;
      groups.push_back(g);
    }
    for (int seg = 0; seg < 16; ++seg) {
      rds::RDSGroupInput g;
      g.Blocks[0] = pi;
      g.Blocks[1] = test::TRdsFeed::BlockB(2, false, true, 10, seg);
      g.Blocks[2] = static_cast<uint16_t>(0x4142 + seg);
      g.Blocks[3] = 0x4344;
      g.Levels[2] = static_cast<uint8_t>(seg % 5 == 0 ? 1 : 0);
      g.Levels[3] = static_cast<uint8_t>(seg % 7 == 0 ? 3 : 0);
      groups.push_back(g);
    }
  }
  groups.resize(1000);
  test::TRdsFeed feed(clock);
  size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto bytes = groups[i++ % groups.size()].Bytes();
    feed.rdsc.AddData(bytes.data(), static_cast<int>(bytes.size()), 0, rds::kRDSInputGroup);
    state.ResumeTiming();
    feed.Deliver(*w);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MiniRDSAddRDSData)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
