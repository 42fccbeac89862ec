// The watermark pool's audio path on the connection thread: 60 s of 10 ms
// play-source packets resampled, converted and pushed to 0, 1 and 4
// detectors. Goal: at most 0.5 ms per packet with one detector, and no
// sample memory allocated after the first packet.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/message_poster.h"
#include "dsp/data_buffer.h"
#include "watermark/acrd_pool.h"

namespace {

class NoPoster final : public zk::IMessagePoster {
 public:
  bool TargetExists(zk::ListenerHandle) const override { return true; }
  zk::PostResult Post(zk::ListenerHandle, uint32_t, const void*, zk::IPostedItem*) override {
    return zk::PostResult::Gone;  // dropped: the slot is free again at once
  }
};

void BM_WmPoolWriteMinute(benchmark::State& state) {
  constexpr int kFrames = 1625;  // 10 ms at 162.5 kHz
  constexpr int kPackets = 6000;
  std::vector<float> packet(2 * kFrames);
  for (int i = 0; i < kFrames; ++i)
    packet[2 * i] = packet[2 * i + 1] = float(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 162500.0));
  NoPoster poster;
  zk::watermark::TACRDPool pool(poster, 1);
  std::vector<zk::watermark::TACRDDetectorEntry> entries(size_t(state.range(0)), {"bench", 0.75, 5.0});
  pool.SetupDetectors(&entries);
  const auto bytes = int32_t(packet.size() * sizeof(float));
  pool.WriteData(packet.data(), bytes);  // the first packet sizes the buffers
  const uint64_t allocs0 = zk::sampleAllocations();
  for (auto _ : state)
    for (int p = 0; p < kPackets; ++p) pool.WriteData(packet.data(), bytes);
  state.counters["ms_per_packet"] = benchmark::Counter(
      double(kPackets) * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_after_first"] = double(zk::sampleAllocations() - allocs0);
}
BENCHMARK(BM_WmPoolWriteMinute)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
