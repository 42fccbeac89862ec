// The chart widget under the program's heaviest loads: an hour of 25 signals
// at 10 Hz, a refill of them, printing into a large image, an hour in
// per-point colours, a band scan with its balloons, the balloons of a crowded
// band in a low plot laid out alone, and an FFT spectrum. Offscreen, one
// thread.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "data/chart/balloon_place.h"
#include "data/signal/signal.h"
#include "ui/chart/chart_widget.h"

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench_chart";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
  }
}

constexpr int kSeries = 25, kPoints = 36000;  // an hour at 10 Hz

struct HourChart {
  HourChart() {
    chart.resize(1200, 600);
    chart.bottomAxis().setMinMax(0, kPoints / 10.0);
    chart.leftAxis().setMinMax(-10, 110);
    xs.resize(kPoints);
    ys.assign(kSeries, std::vector<double>(kPoints));
    for (int i = 0; i < kPoints; ++i) xs[i] = i / 10.0;
    for (int s = 0; s < kSeries; ++s) {
      for (int i = 0; i < kPoints; ++i)
        ys[s][i] = 4 * s + 10 * std::sin(i / (300.0 + 7 * s)) + 3 * std::sin(i * 0.37 + s) +
                   (i % 997 == 0 ? NAN : 0);
      zk::ui::ChartSeries& series = chart.addSeries(zk::ui::SeriesKind::FastLine, s);
      series.addXYs(xs.data(), ys[s].data(), kPoints);
    }
    chart.replotNow();
  }
  void refill() {
    for (int s = 0; s < kSeries; ++s) {
      zk::ui::ChartSeries& series = chart.series(s);
      series.beginUpdate();
      series.clear();
      series.addXYs(xs.data(), ys[s].data(), kPoints);
      series.endUpdate();
    }
  }
  zk::ui::ChartWidget chart;
  std::vector<double> xs;
  std::vector<std::vector<double>> ys;
};

void BM_ReplotHour25x36000(benchmark::State& state) {
  EnsureApp();
  HourChart h;
  for (auto _ : state) h.chart.replotNow();
  state.SetItemsProcessed(state.iterations() * kSeries * kPoints);
}
BENCHMARK(BM_ReplotHour25x36000)->Unit(benchmark::kMillisecond);

void BM_RefillAndReplotHour(benchmark::State& state) {
  EnsureApp();
  HourChart h;
  for (auto _ : state) {
    h.chart.setAutoRepaint(false);
    h.refill();
    h.chart.setAutoRepaint(true);
    h.chart.replotNow();
  }
}
BENCHMARK(BM_RefillAndReplotHour)->Unit(benchmark::kMillisecond);

void BM_RenderHourTo1600x1000(benchmark::State& state) {
  EnsureApp();
  HourChart h;
  QImage image(1600, 1000, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    h.chart.renderTo(p, image.rect());
  }
}
BENCHMARK(BM_RenderHourTo1600x1000)->Unit(benchmark::kMillisecond);

// An hour's line and area with colours of their own, the colour changing
// every Arg points (1: a new colour at every point, the worst case).
void BM_ReplotPerPointColours(benchmark::State& state) {
  EnsureApp();
  const int run = static_cast<int>(state.range(0));
  zk::ui::ChartWidget chart;
  chart.resize(1200, 600);
  chart.bottomAxis().setMinMax(0, kPoints / 10.0);
  chart.leftAxis().setMinMax(-20, 20);
  zk::ui::ChartSeries& line = chart.addSeries(zk::ui::SeriesKind::FastLine);
  zk::ui::ChartSeries& area = chart.addSeries(zk::ui::SeriesKind::Area);
  area.setTransparency(50);
  for (int i = 0; i < kPoints; ++i) {
    const zk::chart::Color c = (i / run) % 2 ? 0x0000FFu : 0x00A000u;
    line.addXY(i / 10.0, 10 + 5 * std::sin(i / 300.0) + std::sin(i * 0.37), {}, c);
    area.addXY(i / 10.0, -10 + 8 * std::sin(i / 500.0), {}, c);
  }
  chart.replotNow();
  for (auto _ : state) chart.replotNow();
  state.SetItemsProcessed(state.iterations() * 2 * kPoints);
}
BENCHMARK(BM_ReplotPerPointColours)->Arg(1)->Arg(150)->Unit(benchmark::kMillisecond);

void BM_BandScanScene(benchmark::State& state) {
  EnsureApp();
  zk::TsigBandScan scan(1);
  const int n = 2100;
  for (int i = 0; i < n; ++i) {
    const double x = 87500 + i * (20500.0 / (n - 1));
    double y = 20 + 3 * std::sin(i * 0.7);
    for (double st : {88800.0, 91200.0, 94500.0, 99300.0, 102700.0, 106100.0})
      y += 35 * std::exp(-std::pow((x - st) / 80.0, 2));
    scan.History().UpdateValue(x, y, true, i == n - 1);
  }
  scan.SetTunerStep(100);
  zk::ui::ChartWidget chart;
  chart.resize(1200, 600);
  chart.bottomAxis().setMinMax(87500, 108000);
  chart.leftAxis().setMinMax(0, 90);
  zk::ui::ChartSeries& raw = chart.addSeries(zk::ui::SeriesKind::Area, 1);
  zk::ui::ChartSeries& smooth = chart.addSeries(zk::ui::SeriesKind::FastLine, 2);
  raw.setTransparency(60);
  QObject::connect(&chart, &zk::ui::ChartWidget::afterDraw, [&](QPainter&, zk::chart::ICanvas&) {
    scan.DrawBalloons(chart, 1, nullptr, zk::kNoScale, 5);
  });
  for (auto _ : state) {
    chart.setAutoRepaint(false);
    for (auto [series, h] :
         {std::pair{&raw, scan.GetHistoryEx(0)}, std::pair{&smooth, scan.GetHistoryEx(1)}}) {
      series->clear();
      for (int i = 0; i < h->GetSamplesCount(zk::TSignalType::stRAW); ++i) {
        const zk::TSignalSample* s = h->GetSample(i, zk::TSignalType::stRAW);
        series->addXY(s->X, s->Y);
      }
    }
    chart.setAutoRepaint(true);
    chart.replotNow();
  }
}
BENCHMARK(BM_BandScanScene)->Unit(benchmark::kMillisecond);

// A busy band in the low plot of a small window: 16 stations, some crowded
// 30 px apart, each balloon with four lines, more than the plot holds whole;
// the layout gives the stations their first lines by rank and then more.
// Arg bit 0 lays them out over the band's trace as well; bit 1 gives each
// a compact first line (its frequency without the unit), which the
// stations crowded out of their first line show.
void BM_BalloonLayoutCrowded(benchmark::State& state) {
  const zk::chart::Rect plot{50, 40, 1000, 240};
  std::vector<zk::chart::BalloonWish> wishes;
  std::vector<zk::chart::Point> trace;
  const int xs[16] = {80, 140, 200, 260, 290, 320, 400, 470, 500, 530, 610, 690, 720, 750, 850, 950};
  for (int i = 0; i < 16; ++i) {
    const int y = 90 + (i * 37) % 110;
    wishes.push_back({{xs[i], y, 0, 0, 5, 1},
                      {72, 40, 64, 70},
                      {14, 14, 14, 14},
                      double(240 - y),
                      16,
                      state.range(0) & 2 ? 54 : 0});
  }
  for (int x = plot.left; x < plot.right; x += 2) {
    int y = 232;
    for (const auto& w : wishes) y = std::min(y, w.spot.anchorY + 4 * std::abs(x - w.spot.anchorX));
    trace.push_back({x, y});
  }
  const zk::chart::TraceTops tops = state.range(0) & 1 ? zk::chart::TraceTops(plot, {trace}) : zk::chart::TraceTops();
  const std::vector<zk::chart::Rect> taken = {{800, 40, 1000, 75}};
  int shown = 0, stations = 0;
  for (auto _ : state) {
    const std::vector<zk::chart::BalloonFit> fits = zk::chart::LayOutBalloons(wishes, taken, plot, tops);
    shown = stations = 0;
    for (const auto& f : fits) shown += f.lines, stations += f.lines > 0;
    benchmark::DoNotOptimize(shown);
  }
  state.counters["lines"] = shown;
  state.counters["stations"] = stations;
}
BENCHMARK(BM_BalloonLayoutCrowded)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_FFTScene8192(benchmark::State& state) {
  EnsureApp();
  zk::ui::ChartWidget chart;
  chart.resize(1200, 600);
  chart.bottomAxis().setMinMax(0, 81);
  chart.leftAxis().setMinMax(-30, 60);
  zk::ui::ChartSeries& s = chart.addSeries(zk::ui::SeriesKind::Area, 1);
  std::vector<double> xs(8192), ys(8192);
  for (int i = 0; i < 8192; ++i) {
    xs[i] = i * 81.0 / 8192;
    ys[i] = -20 + 10 * std::sin(i * 0.01) + (i % 400 == 0 ? 60 : 0) + 2 * std::sin(i * 1.3);
  }
  for (auto _ : state) {
    chart.setAutoRepaint(false);
    s.clear();
    s.addXYs(xs.data(), ys.data(), xs.size());
    chart.setAutoRepaint(true);
    chart.replotNow();
  }
}
BENCHMARK(BM_FFTScene8192)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
