// The audio output player: CPU time per 10 ms block handed to it (resampling
// 162.5 kHz stereo to the device rate, PCM conversion, queueing) with one
// output pass every other block, on a null device in virtual time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/clock.h"
#include "dsp/audio_player.h"

namespace {

void BM_PlayerBlock(benchmark::State& state) {
  const auto rate = static_cast<uint32_t>(state.range(0));
  zk::ManualClock clock;
  zk::audio::AudioDevicesResult devs;
  devs.devices = std::make_unique<zk::audio::AudioDeviceList>();
  devs.devices->add(std::make_unique<zk::audio::NullAudioOutput>("null", "", clock));
  zk::TDSRawAudioB player(clock, std::move(devs), false);
  player.setInSampleRate(162500);
  player.setOutSampleRate(rate);
  player.setDeviceNumber(0);
  player.setActive(true);
  std::vector<float> block(1625 * 2);
  for (size_t i = 0; i < 1625; ++i)
    block[2 * i] = block[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * i / 162500.0));
  long n = 0;
  for (auto _ : state) {
    player.WriteData(block.data(), static_cast<int32_t>(block.size() * 4), true);
    if (++n % 2 == 0) player.RunPass();
    clock.advanceMs(10);
  }
  state.counters["queue_ms"] = player.QueueDepthBytes() / (rate * 4 / 1000.0);
}
BENCHMARK(BM_PlayerBlock)->Arg(48000)->Arg(44100)->Unit(benchmark::kMillisecond);

}  // namespace
