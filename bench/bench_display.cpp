// The tuner status panel: one render per property change (the tab changes a
// property many times a second), and a block graph after each new block.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "ui/display/graph_display.h"
#include "ui/display/multi_display.h"

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench_display";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
  }
}

// 10,000 renders per iteration, each from a changed frequency.
void BM_MultiDisplayRender10k(benchmark::State& state) {
  EnsureApp();
  zk::ui::TMultiDisplay d;
  d.LoadFromFile(zk::ui::kBuiltInDisplaySkin);
  d.SetEnabled(true);
  d.SetRDS(true);
  d.SetStereo(1);
  uint32_t f = 87500;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      f = f >= 108000 ? 87500 : f + 100;
      d.SetFreq(f);
    }
    benchmark::DoNotOptimize(d.Container().constBits());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MultiDisplayRender10k)->Unit(benchmark::kMillisecond);

void BM_GraphDisplayAddBlock(benchmark::State& state) {
  EnsureApp();
  zk::ui::TGraphDisplay g;
  g.SetWidth(180);
  g.SetHeight(52);
  g.SetMargins(QMargins(2, 2, 2, 2));
  g.SetMaxVSteps(52);
  g.SetFG(0x00FF00);
  g.SetEnabled(true);
  g.SetSValue(QStringLiteral("BER: 0.01234"));
  uint8_t b = 0;
  // The graph draws when its picture is wanted: each block is drawn here.
  for (auto _ : state) {
    g.AddBlock(b = static_cast<uint8_t>((b + 7) % 52));
    benchmark::DoNotOptimize(g.Container().constBits());
  }
}
BENCHMARK(BM_GraphDisplayAddBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
