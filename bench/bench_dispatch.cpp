// DSP buffer dispatch of the view frames: a 65-header statistics stream and a
// three-buffer sample stream, read from a record posted through a real
// connection message pool. Also counts heap allocations per dispatch through
// a replaced global operator new (the dispatch must allocate nothing).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <atomic>
#include <cstdlib>
#include <new>

#include "support/dsp_stream_builder.h"
#include "ui/frames/sub_form.h"

namespace {
// Counts every call to the replaced operator new; relaxed order is enough because only the running
// total is read.
std::atomic<uint64_t> gAllocations{0};
}  // namespace

// A zero-size request asks malloc for 1 byte so a non-null pointer comes back, and a failed malloc
// throws std::bad_alloc as operator new must.
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The array form goes through the counting form, so array allocations are counted too; every
// delete form frees with std::free to match malloc.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace zk;

// Records what dispatch hands over: seen counts delivered buffers, and sum reads one value from
// each so the calls keep their effect.
class SinkView : public ui::TZK2SubForm {
 public:
  uint64_t seen = 0;
  double sum = 0;
  void AddDSPData(const TDataBuffer& b) override {
    ++seen;
    // Reads the first sample, so each delivered sample buffer needs at least one float; the
    // buffers here hold 1625 or 3250.
    sum += reinterpret_cast<const float*>(b.Data)[0];
  }
  void AddDSPStatData(const TDataBuffer& b) override {
    ++seen;
    sum += b.VMin;
  }
};

// The stream is built and posted once, and the same message is dispatched on every iteration; the
// count snapshot is taken after posting, so only allocations made during dispatch reach
// allocs_per_dispatch.
void run(benchmark::State& state, const std::vector<test::StreamBuffer>& buffers, bool withSamples,
         const TDestBufferSet& requested) {
  SinkView view;
  test::DSPStreamPoster poster;
  TConnAMessage* m = poster.Post(test::BuildDSPStream(buffers, withSamples),
                                 withSamples ? kCustomDSPBuffers : kCustomDSPStatBuffers);
  const uint64_t before = gAllocations.load();
  for (auto _ : state) {
    if (withSamples)
      view.DispatchDSPData(m, requested);
    else
      view.DispatchDSPStatData(m, requested);
    benchmark::DoNotOptimize(view.sum);
  }
  const uint64_t allocations = gAllocations.load() - before;
  state.counters["allocs_per_dispatch"] = double(allocations) / double(state.iterations());
  state.counters["buffers_per_dispatch"] = double(view.seen) / double(state.iterations());
  state.counters["bytes"] = double(m->DataSize());
  // The posted message is released only after the counters have read its size.
  m->ReleasePosted();
}

void BM_DispatchStats65(benchmark::State& state) {
  std::vector<test::StreamBuffer> all;
  TDestBufferSet requested;
  // One single-value buffer for each destination, each one requested, so every header in the
  // stream is wanted.
  for (int d = 0; d < kDestBufferCount; ++d) {
    all.push_back({static_cast<TDestBuffer>(d), {float(d)}});
    requested.set(static_cast<size_t>(d));
  }
  run(state, all, false, requested);
}
BENCHMARK(BM_DispatchStats65)->Iterations(1000000);

void BM_DispatchSamples3(benchmark::State& state) {
  // One 10 ms packet of three 162.5 kHz stages; the view asks for two of them.
  const std::vector<float> block(1625, 0.25f);
  const std::vector<test::StreamBuffer> three = {
      {dbStereoDecoderIN, block}, {dbLRdi, std::vector<float>(3250, 0.5f)}, {dbLoudness, block}};
  TDestBufferSet requested;
  // dbLRdi is in the stream but not requested, so it should be passed over.
  requested.set(dbStereoDecoderIN);
  requested.set(dbLoudness);
  run(state, three, true, requested);
}
BENCHMARK(BM_DispatchSamples3)->Iterations(1000000);

}  // namespace

// A QApplication must exist before any view is built, so main makes one before the benchmarks run;
// setenv with 0 keeps any platform already chosen.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
