// Signal history: appending an hour of readings, and redrawing the graphs
// tab (25 meters x 36,000 samples reduced to 1000 pixel columns). The graphs
// tab redraws every 100 ms, so a redraw must stay far below that.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/chart/chart.h"
#include "data/signal/history.h"

namespace {

using namespace zk;

class LinearAxis final : public chart::IAxis {
 public:
  double minimum() const override { return min_; }
  double maximum() const override { return max_; }
  void setMinMax(double a, double b) override { min_ = a, max_ = b; }
  int calcPosValue(double v) const override {
    return static_cast<int>(std::lround((v - min_) / (max_ - min_) * 1000.0));
  }
  double calcPosPoint(int px) const override { return min_ + px / 1000.0 * (max_ - min_); }

 private:
  double min_ = 0, max_ = 1;
};

// Keeps every point handed to addXY, so count() is the number of points ApplyHistory produced.
// Labels and colours are ignored, and addXY returns the new point's index.
class CountingSeries final : public chart::ISeries {
 public:
  explicit CountingSeries(int tag) : tag_(tag) {}
  int tag() const override { return tag_; }
  bool active() const override { return true; }
  size_t count() const override { return xs.size(); }
  double xValue(size_t i) const override { return xs[i]; }
  double yValue(size_t i) const override { return ys[i]; }
  void clear() override { xs.clear(), ys.clear(); }
  void beginUpdate() override {}
  void endUpdate() override {}
  size_t addXY(double x, double y, const std::string&, chart::Color) override {
    xs.push_back(x), ys.push_back(y);
    return xs.size() - 1;
  }
  std::vector<double> xs, ys;

 private:
  int tag_;
};

// Draws nothing. Text measures 6 per character and 10 high, so layout code still gets sizes.
class NullCanvas final : public chart::ICanvas {
 public:
  int textWidth(const std::string& t) const override { return static_cast<int>(t.size()) * 6; }
  int textHeight(const std::string&) const override { return 10; }
  void setClip(const chart::Rect&) override {}
  void resetClip() override {}
  void drawLine(int, int, int, int, chart::Color) override {}
  void fillRect(const chart::Rect&, chart::Color) override {}
  void drawText(int, int, const std::string&, chart::Color) override {}
};

// Holds n counting series tagged 0..n-1 in a 1000 × 500 plot, the same 1000 the axes scale to.
class BenchChart final : public chart::IChart {
 public:
  explicit BenchChart(int n) {
    for (int i = 0; i < n; ++i) series_.push_back(std::make_unique<CountingSeries>(i));
  }
  size_t seriesCount() const override { return series_.size(); }
  chart::ISeries& series(size_t i) override { return *series_[i]; }
  bool autoRepaint() const override { return auto_; }
  void setAutoRepaint(bool on) override { auto_ = on; }
  void invalidate() override {}
  bool monochrome() const override { return false; }
  chart::Rect plotRect() const override { return {0, 0, 1000, 500}; }
  chart::ICanvas& canvas() override { return canvas_; }
  chart::IAxis& leftAxis() override { return left_; }
  chart::IAxis& bottomAxis() override { return bottom_; }

 private:
  std::vector<std::unique_ptr<CountingSeries>> series_;
  LinearAxis left_, bottom_;
  NullCanvas canvas_;
  bool auto_ = true;
};

// The start time in days. Every step below is a fraction of a day.
constexpr double kT0 = 46000.0;

// An hour at 100 values/s (360,000 appends) into a history that keeps one hour.
void BM_AppendHourAt100PerSecond(benchmark::State& state) {
  // 0.01 s expressed in days. 360,000 steps span 3600 s, one hour.
  const double step = 0.01 / 86400.0;
  for (auto _ : state) {
    // A new history on each pass, so the timing includes growth from empty.
    TCustomSignalHistory h;
    for (int i = 0; i < 360000; ++i) h.AddValue(kT0 + i * step, std::sin(i * 0.001) * 20 + 40);
    benchmark::DoNotOptimize(h.GetSamplesCount(TSignalType::stRAW));
  }
  state.SetItemsProcessed(state.iterations() * 360000);
}
BENCHMARK(BM_AppendHourAt100PerSecond)->Unit(benchmark::kMillisecond);

// Steady state: one more value into a full hour (trimming included), and
// what the history holds per stored sample.
void BM_AppendIntoFullHour(benchmark::State& state) {
  const double step = 0.01 / 86400.0;
  TCustomSignalHistory h;
  int i = 0;
  // Filled to a full hour before timing.
  for (; i < 360000; ++i) h.AddValue(kT0 + i * step, 40);
  for (auto _ : state) {
    // i keeps rising past 360,000, so each timed value is newer than all those held.
    h.AddValue(kT0 + i * step, 40);
    ++i;
  }
  // Allocated bytes divided by the raw samples held, with sizeof(TSignalSample) alongside for
  // comparison.
  state.counters["bytes_per_sample"] =
      static_cast<double>(h.AllocatedBytes()) / h.GetSamplesCount(TSignalType::stRAW);
  state.counters["sample_size"] = static_cast<double>(sizeof(TSignalSample));
}
BENCHMARK(BM_AppendIntoFullHour);

// Resident memory of the process in bytes (VmRSS of /proc/self/status).
double residentBytes() {
  // Reads one token per line and skips the rest of the line (up to 4096 characters). VmRSS is in
  // kB, hence × 1024. If no VmRSS line is found it returns 0.
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      in >> kb;
      return kb * 1024.0;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0.0;
}

// An hour of 18 signals at 100 values/s: the resident memory it adds.
void BM_ResidentHourOf18Signals(benchmark::State& state) {
  const double step = 0.01 / 86400.0;
  double added = 0;
  for (auto _ : state) {
    // hs stays in scope until after the second reading, so all 18 histories count in the
    // difference.
    const double before = residentBytes();
    std::vector<std::unique_ptr<TCustomSignalHistory>> hs;
    for (int s = 0; s < 18; ++s) {
      hs.push_back(std::make_unique<TCustomSignalHistory>());
      for (int i = 0; i < 360000; ++i) hs.back()->AddValue(kT0 + i * step, std::sin(i * 0.001 + s) * 20 + 40);
    }
    added = residentBytes() - before;
    benchmark::DoNotOptimize(hs.back()->GetSamplesCount(TSignalType::stRAW));
  }
  state.counters["rss_added_MB"] = added / (1024.0 * 1024.0);
}
// A single iteration, because resident memory is read around the whole build.
BENCHMARK(BM_ResidentHourOf18Signals)->Iterations(1)->Unit(benchmark::kMillisecond);

// One graphs-tab redraw: 25 histories of 36,000 samples over 1000 columns.
void BM_RedrawGraphs25x36000(benchmark::State& state) {
  const auto dsm = static_cast<TDownsampleMethod>(state.range(0));
  // 0.1 s steps in days. 36,000 samples also span one hour.
  const double step = 0.1 / 86400.0;
  std::vector<std::unique_ptr<TCustomSignalHistory>> hs;
  for (int s = 0; s < 25; ++s) {
    auto h = std::make_unique<TCustomSignalHistory>();
    for (int i = 0; i < 36000; ++i) h->AddValue(kT0 + i * step, std::sin(i * 0.01 + s) * 20 + 40);
    hs.push_back(std::move(h));
  }
  BenchChart chart(25);
  for (auto _ : state) {
    for (int s = 0; s < 25; ++s)
      hs[static_cast<size_t>(s)]->ApplyHistory(TSignalType::stRAW, 0, dsm, chart, false, s, 1.0 / 24.0);
    benchmark::DoNotOptimize(chart.series(0).count());
  }
  // The points left in series 0 after the last pass.
  state.counters["points_per_series"] = static_cast<double>(chart.series(0).count());
}
BENCHMARK(BM_RedrawGraphs25x36000)
    ->Arg(static_cast<int>(TDownsampleMethod::dmMaximum))
    ->Arg(static_cast<int>(TDownsampleMethod::dmAverage))
    ->Unit(benchmark::kMillisecond);

}  // namespace
