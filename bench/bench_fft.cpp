// FFT throughput: 4096-point frames per second, the transform alone and the
// whole processor path (window, transform, dB conversion). The FFT views
// update at most every 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "data/fft/fft.h"
#include "data/fft/fft_processor.h"
#include "data/fft/windows.h"

namespace {

using namespace zk;

void BM_Transform(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FFTPlan plan(n);
  std::vector<TComplex> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
  // The input is filled once before timing, so the loop measures only execute(): real part
  // sin(0.1·i), imaginary part cos(0.07·i).
  for (int i = 0; i < n; ++i) in[static_cast<size_t>(i)] = {std::sin(i * 0.1f), std::cos(i * 0.07f)};
  for (auto _ : state) {
    plan.execute(in.data(), out.data());
    // Without DoNotOptimize the output is never read, and the compiler could drop the transform.
    benchmark::DoNotOptimize(out.data());
  }
  // kIsRate divides the iteration count by the elapsed time, so the counter reads transforms per
  // second.
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Two sizes are powers of two (4096, 2048) and two are not (1000, and 1021, which is prime).
BENCHMARK(BM_Transform)->Arg(4096)->Arg(1000)->Arg(2048)->Arg(1021);

void BM_ProcessorRealFrame4096(benchmark::State& state) {
  THanningWin win;
  TFFTProcessor p;
  // The processor gets a pointer to win. win is declared before p, so it is destroyed after p and
  // outlives it.
  p.SetWin(&win);
  std::vector<float> frame(4096);
  for (int i = 0; i < 4096; ++i) frame[static_cast<size_t>(i)] = std::sin(i * 0.3f);
  for (auto _ : state) {
    p.AddData(frame);
    benchmark::DoNotOptimize(p.GetData(true, 1.0f));
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProcessorRealFrame4096);

void BM_ProcessorComplexFrame4096(benchmark::State& state) {
  THanningWin win;
  TFFTProcessor p;
  p.SetWin(&win);
  std::vector<float> pairs(2 * 4096);
  for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = std::sin(static_cast<float>(i) * 0.3f);
  // The processor is primed with 2 × 4096 floats outside the timed loop, so the first timed call
  // already has data.
  p.AddData(pairs);
  std::vector<float> half(4096, 0.5f);
  for (auto _ : state) {
    // Each pass reads the spectrum first and then adds the next 4096 floats.
    benchmark::DoNotOptimize(p.GetDataComplex(true, 1.0f));
    p.AddData(half);  // each call transforms one overlapped frame
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProcessorComplexFrame4096);

}  // namespace
