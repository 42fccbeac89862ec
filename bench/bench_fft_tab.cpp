// The FFT and oscilloscope tabs' work per block offscreen: one 10 ms IF
// block fed to the transform, one spectrum written into the model, and one
// scope block drawn into the traces.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/settings/config_data.h"
#include "link/zk2_records.h"
#include "support/fake_main_form.h"
#include "views/tabs/fft/fft_rules.h"
#include "views/tabs/fft/tab_fft.h"
#include "views/tabs/scope/tab_scope.h"

namespace {

using namespace zk;

void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench_fft_tab";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
  }
}

struct Block {
  std::vector<float> samples;
  TDataBuffer b{};
  Block(TDestBuffer dest, size_t n, int channels) : samples(n) {
    for (size_t i = 0; i < n; ++i) samples[i] = static_cast<float>(0.3 * std::sin(0.05 * double(i)));
    b.Dest = dest;
    b.Data = reinterpret_cast<uint8_t*>(samples.data());
    b.DataSize = static_cast<int32_t>(n * sizeof(float));
    b.SamplesType = ndtSingle;
    b.Channels = channels;
  }
};

// A fake main window with settings and calibration records, and a clock.
struct Host {
  Host() {
    mf.appConfig = &cfg;
    mf.devCalibration = &cal;
  }
  bool app = (EnsureApp(), true);  // before the first widget
  TConfigData cfg{};
  TDeviceCalibration cal{};
  test::FakeMainForm mf;
  ManualClock clock{1000};
};

// One 10 ms IF block (2 × 2560 values at 256 kHz) fed: rearranged,
// transformed when a frame is complete, written and announced.
void BM_FFTTabAddIFBlock(benchmark::State& state) {
  Host h;
  auto tab = ui::makeFormPtr<views::TtbFFT>(&h.mf, &h.mf, h.clock);
  Block block(dbANT_PCM2f, 2 * 2560, 2);
  for (auto _ : state) {
    tab->AddDSPData(block.b);
    h.clock.advanceMs(10);
    h.mf.fftCommands.clear();
    h.mf.calls.clear();
  }
}
BENCHMARK(BM_FFTTabAddIFBlock)->Unit(benchmark::kMicrosecond);

// One spectrum of 4096 points written over the previous one.
void BM_FFTSpectrumUpdate(benchmark::State& state) {
  TCustomSignalHistory history;
  std::vector<double> values(4096);
  for (size_t i = 0; i < values.size(); ++i) values[i] = -40.0 + double(i % 17);
  views::WriteSpectrum(history, values, 4096, 409.6, true, 0.0, -20.0);
  for (auto _ : state) {
    views::WriteSpectrum(history, values, 4096, 409.6, true, 0.0, -20.0);
    benchmark::DoNotOptimize(history.GetSamplesCount(TSignalType::stRAW));
  }
}
BENCHMARK(BM_FFTSpectrumUpdate)->Unit(benchmark::kMicrosecond);

// One stereo block (10 ms at 192 kHz) drawn into both traces and the signal.
void BM_ScopeDrawBlock(benchmark::State& state) {
  Host h;
  auto tab = ui::makeFormPtr<views::TtbScope>(&h.mf, &h.mf, h.clock);
  tab->SetScopeSource(dbLRdi);
  Block block(dbLRdi, 2 * 1920, 2);
  tab->DrawBlock(block.b);
  for (auto _ : state) {
    tab->DrawBlock(block.b);
    h.clock.advanceMs(100);
  }
}
BENCHMARK(BM_ScopeDrawBlock)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
