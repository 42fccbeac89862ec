// One band-scan sweep as the band scan tab receives it: 87.5-108 MHz in
// 10 kHz steps (2,051 frequencies) in blocks of 16 of the later layout with
// six measurements each, decoded, folded into the scan history, then the
// peaks found. Goal: < 20 ms per sweep.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "data/signal/signal.h"
#include "link/zk2_commands.h"
#include "views/tabs/band/band_scan_rules.h"

namespace {

using namespace zk;

constexpr int kPoints = 2051, kBlock = 16, kMeas = 6;

std::vector<std::vector<uint8_t>> makeSweep() {
  std::vector<std::vector<uint8_t>> blocks;
  for (int first = 0; first < kPoints; first += kBlock) {
    const int n = std::min(kBlock, kPoints - first);
    const int start10k = 8750 + first;
    std::vector<uint8_t> b = {uint8_t(start10k & 0xFF),
                              uint8_t(start10k >> 8),
                              1,
                              uint8_t(n),
                              kMeas,
                              uint8_t(first + n == kPoints ? 1 : 0),
                              0,
                              0};
    for (int i = 0; i < n; ++i) {
      const double f = 87500 + 10.0 * (first + i);
      // A station every 1.3 MHz on a rippled floor.
      const double d = std::fmod(f - 87900, 1300.0);
      const double level = 15 + 3 * std::sin(f / 70) + std::max(0.0, 45 - std::min(d, 1300 - d) / 4);
      for (int k = 0; k < kMeas; ++k) {
        b.push_back(0);
        b.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::lround(level))));
      }
    }
    blocks.push_back(std::move(b));
  }
  return blocks;
}

void BM_BandScanSweepAndPeaks(benchmark::State& state) {
  const auto blocks = makeSweep();
  TsigBandScan sig(1);
  sig.SetTunerStep(100);
  for (auto _ : state) {
    sig.Clear();
    for (const auto& b : blocks) {
      const auto block = DecodeBandScan(b);
      const views::TFoldedBlock folded = views::FoldBandScanBlock(*block);
      for (size_t i = 0; i < folded.points.size(); ++i) {
        const bool last = i + 1 == folded.points.size();
        sig.History().UpdateValue(folded.points[i].x, folded.points[i].y, last, last);
      }
    }
    sig.CalcPeaks();
    benchmark::DoNotOptimize(sig.PeakFinder().PeakCount());
  }
  state.counters["peaks"] = sig.PeakFinder().PeakCount();
}
BENCHMARK(BM_BandScanSweepAndPeaks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
