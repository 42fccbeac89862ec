// FIR throughput per slot size, scalar against vector, and the engine frame's
// per-block costs (statistics, buffer copy, stream packing).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/audio_decoder.h"
#include "dsp/fir.h"

namespace {

using zk::TAudioDecoder;

// Sizes the buffer to n floats (n · 4 bytes, e.g. 1625 → 6500) and marks it single precision. It
// then writes a slow sine plus a small fast one.
void fillTone(zk::TDataBuffer& b, int n) {
  zk::ReallocBuffer(&b, n * 4);
  b.SamplesType = zk::ndtSingle;
  float* x = zk::floats(b);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(0.01 * i) + 0.1 * std::sin(1.3 * i));
}

// args: slot, block length, vector (1) or scalar (0)
void BM_Fir(benchmark::State& st) {
  // range(0) is the slot, range(1) the block length, and range(2) the mode: 0 scalar, 1 vector, 2
  // the bare SSE2 routine.
  const auto fp = static_cast<zk::TFirPar>(st.range(0));
  const int n = static_cast<int>(st.range(1));
  TAudioDecoder e;
  e.setIFBW(zk::ifbw100);
  // Only mode 1 turns the vector path on. Mode 2 never calls e.FIR.
  e.setUseSSE(st.range(2) == 1);
  fillTone(*e.GetBuffer(zk::dbFIR15), n);
  // e.FIR reads the dbFIR15 samples filled above, and the timed loop then reads dbFIR57.
  e.SetBuffers(zk::dbFIR15, zk::dbDummy, zk::dbFIR57);
  if (st.range(2) == 2) {  // the SSE2 routine on its own
    zk::TFirSlot slot;
    // Copies the engine's coefficients for fp into a standalone slot, so only the routine is
    // timed. firFree releases the slot after the loop.
    const auto c = e.GetCoeffs(fp);
    zk::firSetCoeffs(slot, c.data(), static_cast<int32_t>(c.size()));
    std::vector<float> out(static_cast<size_t>(n));
    const float* in = zk::floats(*e.GetBuffer(zk::dbFIR15));
    for (auto _ : st) {
      // mn and mx start from opposite extremes on every pass.
      float mn = 1e30f, mx = -1e30f;
      zk::firVectorSse2(slot, in, out.data(), n, mn, mx);
      benchmark::DoNotOptimize(out.data());
    }
    zk::firFree(slot);
  } else {
    for (auto _ : st) {
      e.FIR(fp);
      benchmark::DoNotOptimize(zk::floats(*e.GetBuffer(zk::dbFIR57)));
    }
  }
  // Items are iterations × n, so the reported rate is in samples per second.
  st.SetItemsProcessed(st.iterations() * n);
  // In mode 1 the label takes its name from firVectorKind().
  const char* kind = st.range(2) == 0 ? "scalar" : st.range(2) == 1 ? zk::firVectorKind() : "sse2";
  st.SetLabel(std::string(kind) + " taps=" + std::to_string(e.slot(fp).N));
}

void firArgs(benchmark::internal::Benchmark* b) {
  // Slot sizes of the chain at their block lengths.
  const std::pair<int, int> slots[] = {{zk::fpI, 6500},        {zk::fpMPXDec1, 6500}, {zk::fpIQCompensate, 1625},
                                       {zk::fpBPF57, 1625},    {zk::fpLPF15, 1625},   {zk::fpBPF19, 1625},
                                       {zk::fpRDSrrcI, 125}};
  // 7 slots × 3 modes gives 21 benchmark runs.
  for (const auto& [slot, n] : slots)
    for (int vec : {0, 1, 2}) b->Args({slot, n, vec});
}
BENCHMARK(BM_Fir)->Apply(firArgs);

void BM_MinMaxAvg(benchmark::State& st) {
  TAudioDecoder e;
  const int n = static_cast<int>(st.range(0));
  fillTone(*e.GetBuffer(zk::dbFIR15), n);
  for (auto _ : st) {
    // Clears MMADone before each call, so every iteration starts from the same flag state as the
    // first.
    e.GetBuffer(zk::dbFIR15)->MMADone = 0;
    e.MinMaxAvg(zk::dbFIR15);
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_MinMaxAvg)->Arg(1625)->Arg(13000);

void BM_CopyBuffer(benchmark::State& st) {
  TAudioDecoder e;
  fillTone(*e.GetBuffer(zk::dbFIR15), 1625);
  // The statistics are computed once, outside the timed loop.
  e.MinMaxAvg(zk::dbFIR15);
  for (auto _ : st) e.CopyBuffer(e.GetBuffer(zk::dbFIR15), e.GetBuffer(zk::dbAdd));
  // One copy is 1625 floats × 4 bytes = 6500 bytes.
  st.SetBytesProcessed(st.iterations() * 1625 * 4);
}
BENCHMARK(BM_CopyBuffer);

// A busy view set: the stereo decoder's buffers with samples.
void BM_CopyBuffersA(benchmark::State& st) {
  TAudioDecoder e;
  zk::TDestBufferSet set;
  // Walks every buffer id from dbStereoDecoderIN through dbPlaySource inclusive and fills it.
  // dbLRdi and dbPlaySource get 3250 floats, the others 1625. Each id is also flagged in the set.
  for (int i = zk::dbStereoDecoderIN; i <= zk::dbPlaySource; ++i) {
    fillTone(*e.GetBuffer(i), i == zk::dbLRdi || i == zk::dbPlaySource ? 3250 : 1625);
    set.set(static_cast<size_t>(i));
  }
  zk::PostedStream out;
  for (auto _ : st) {
    e.CopyBuffersA(set, out);
    benchmark::DoNotOptimize(out.data());
  }
  // The byte count comes from out.size() after the last pass.
  st.SetBytesProcessed(st.iterations() * out.size());
}
BENCHMARK(BM_CopyBuffersA);

void BM_CopyBuffersNoDataA(benchmark::State& st) {
  TAudioDecoder e;
  zk::TDestBufferSet set;
  // Nothing is filled here. The set gets set() with no index, unlike the per-index set() above.
  set.set();
  zk::PostedStream out;
  for (auto _ : st) {
    e.CopyBuffersNoDataA(set, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CopyBuffersNoDataA);

}  // namespace
