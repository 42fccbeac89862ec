// The program's own controls: repaint of a full-size LED meter, a sky view
// with many satellites, and the gradient's value-to-colour lookup.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <random>

#include "data/meters/gradient.h"
#include "ui/controls/led_matrix.h"
#include "ui/controls/sky_view.h"

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench_controls";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
  }
}

// A value change and the repaint it causes, on a 170-cell meter with its scale.
void BM_LedMatrixPaint170(benchmark::State& state) {
  EnsureApp();
  zk::ui::TLedMatrix32 m;
  m.resize(60, 510);
  m.SetNumCells(170);
  m.SetMin(-128);
  m.SetMax(127);
  m.SetScaleStep(16);
  m.SetColorsAt({-128, 0, 64}, {0x00FF00, 0x00FFFF, 0x0000FF});
  double v = -128;
  for (auto _ : state) {
    v = v >= 127 ? -128 : v + 1.5;
    m.SetValue(v);
    m.SetPeakMax(v + 10);
    benchmark::DoNotOptimize(m.Buffer().constBits());
  }
}
BENCHMARK(BM_LedMatrixPaint170)->Iterations(10000)->Unit(benchmark::kMillisecond);

// The scale laid out again after a resize, as a window's layout change
// does: a stepped scale (0..130 in steps of 2 on 56 cells) whose marks do
// not all fit looks for the coarser step that does.
void BM_LedScaleLayoutAfterResize(benchmark::State& state) {
  EnsureApp();
  zk::ui::TLedMatrix32 m;
  m.SetVertical(true);
  m.SetNumCells(56);
  m.SetMax(130);
  m.SetScaleStep(2);
  m.SetValueFormat("%3.1f");
  m.SetShowScale(true);
  m.show();  // a shown widget gets its resize events at once
  int h = 120;
  for (auto _ : state) {
    h = h >= 400 ? 120 : h + 7;
    m.resize(40, h);
    benchmark::DoNotOptimize(m.ScaleTexts().size());
  }
}
BENCHMARK(BM_LedScaleLayoutAfterResize)->Unit(benchmark::kMicrosecond);

void BM_SkyViewDraw16(benchmark::State& state) {
  EnsureApp();
  zk::ui::TSkyViewA v;
  std::mt19937 rng(3);
  for (int n = 1; n <= 16; ++n)
    v.AddSat(n, static_cast<int>(rng() % 360), static_cast<int>(rng() % 91), static_cast<int>(rng() % 60) - 5,
             static_cast<int>(rng() % 2));
  QImage b(300, 300, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    v.Draw(b);
    benchmark::DoNotOptimize(b.constBits());
  }
}
BENCHMARK(BM_SkyViewDraw16)->Unit(benchmark::kMillisecond);

// 10^6 lookups per iteration.
void BM_Value2Color64Steps(benchmark::State& state) {
  zk::TGradient g;
  g.SetSteps(64);
  const double vs[] = {0, 20, 40, 60, 110};
  const zk::TColor cs[] = {0xFF00FF, 0x00FFFF, 0x00FF00, 0x0000FF, 0xFFFF00};
  g.AddPoints(vs, cs);
  std::vector<double> q(1000);
  std::mt19937 rng(5);
  for (auto& x : q) x = std::uniform_real_distribution<double>(-10, 120)(rng);
  for (auto _ : state) {
    uint32_t acc = 0;
    for (int i = 0; i < 1000000; ++i) acc += g.Value2Color(q[static_cast<size_t>(i) % q.size()]);
    benchmark::DoNotOptimize(acc);
  }
}
BENCHMARK(BM_Value2Color64Steps)->Unit(benchmark::kMillisecond);

}  // namespace
