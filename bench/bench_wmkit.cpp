// Decoding cost of the stand-in watermark kit: 60 s of 48 kHz stereo with a
// marked programme. Goal: at most 0.02 s of CPU per second of audio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/wmkit/acr_detection.h"
#include "platform/wmkit/test_hooks.h"
#include "platform/wmkit/wm_code.h"

namespace {

std::vector<int16_t> MarkedMinute() {
  constexpr uint32_t fs = 48000;
  const size_t n = size_t(fs) * 60;
  zk::wm::CodeParams code;
  code.contentId = 4711;
  std::vector<double> mark(n);
  zk::wm::Encoder(code, fs).generate(mark.data(), n);
  std::vector<int16_t> pcm(2 * n);
  for (size_t k = 0; k < n; ++k) {
    const double v = 0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(k) / fs) + 0.05 * mark[k];
    pcm[2 * k] = pcm[2 * k + 1] = int16_t(std::lround(v * 32767.0));
  }
  return pcm;
}

// The decoder alone, fed in 10 ms pushes as the pool gives them.
void BM_WmDecodeMinute(benchmark::State& state) {
  const auto pcm = MarkedMinute();
  const size_t frames = pcm.size() / 2;
  std::vector<zk::wm::Detection> found;
  found.reserve(128);
  size_t detections = 0;
  for (auto _ : state) {
    zk::wm::Decoder dec(zk::wm::DecoderConfig{});
    found.clear();
    for (size_t at = 0; at < frames; at += 480) dec.process(pcm.data() + 2 * at, std::min<size_t>(480, frames - at), found);
    detections = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["detections"] = double(detections);
  // CPU seconds per second of audio.
  state.counters["cpu_per_audio_s"] = benchmark::Counter(60.0 * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WmDecodeMinute)->Unit(benchmark::kMillisecond);

class CountingListener : public wmkit::ACRDetectionListener {
 public:
  void onDetection(const void*) override { ++detections; }
  void onStateChange(const void*) override {}
  void onStatistics(const void*) override {}
  void onDebugMessage(const char*&) override {}
  std::atomic<int> detections{0};
};

// The whole kit: 10 ms pushes into the queue, decoded by the object's worker
// (wall time, since the work runs on the worker thread).
void BM_WmKitMinute(benchmark::State& state) {
  const auto pcm = MarkedMinute();
  CountingListener l;
  wmkit::ACRDetection::WatermarkDetectorConfiguration c;
  std::memset(&c, 0, sizeof c);
  c.sampleRate = 48000;
  c.bitsPerSample = 16;
  c.channels = 2;
  c.listener = &l;
  wmkit::ACRDetection* d = CreateACRDetection(c, nullptr);
  if (!d) {
    state.SkipWithError(ACRDetection_GetLastError());
    return;
  }
  for (auto _ : state) {
    for (size_t at = 0; at < pcm.size(); at += 960) {
      d->pushAudio(pcm.data() + at, int32_t(std::min<size_t>(960, pcm.size() - at) * 2));
      if (at % (960 * 500) == 0) wmkit::test::WaitIdle(d, 10000);  // stay below the 10 s bound
    }
    wmkit::test::WaitIdle(d, 10000);
  }
  state.counters["detections"] = double(l.detections.load()) / double(state.iterations());
  state.counters["dropped_bytes"] = double(wmkit::test::GetCounters(d).droppedBytes);
  state.counters["wall_per_audio_s"] = benchmark::Counter(60.0 * double(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  wmkit::ACRDetectionFactory::Destroy(d);
}
BENCHMARK(BM_WmKitMinute)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
