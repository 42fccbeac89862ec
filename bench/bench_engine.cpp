// Whole receiver blocks: milliseconds per 10 ms block of the I/Q path for each
// IF setting, with RDS processing on and off, and of the MPX input path.
// The time column is the time per block (in ms); allocs_per_block counts
// sample memory allocated per block after start-up, which should be 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/endian.h"
#include "dsp/audio_decoder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Ten packets of an FM stereo-like carrier (1 kHz at 60 kHz deviation plus a
// 19 kHz pilot at 6.75 kHz deviation), cycled through.
std::vector<std::vector<uint8_t>> iqPackets() {
  std::vector<std::vector<uint8_t>> out;
  double phase = 0;
  long n = 0;
  for (int p = 0; p < 10; ++p) {
    std::vector<uint8_t> pk(6500 * 4);
    for (int k = 0; k < 6500; ++k, ++n) {
      const double t = n / 650000.0;
      const double dev = 60000 * std::sin(2 * kPi * 1000 * t) + 6750 * std::sin(2 * kPi * 19000 * t);
      phase += 2 * kPi * dev / 650000.0;
      zk::writeLE<int16_t>(pk.data() + 2 * k, static_cast<int16_t>(12000 * std::cos(phase)));
      zk::writeLE<int16_t>(pk.data() + 2 * (6500 + k), static_cast<int16_t>(12000 * std::sin(phase)));
    }
    out.push_back(std::move(pk));
  }
  return out;
}

std::vector<std::vector<uint8_t>> mpxPackets() {
  std::vector<std::vector<uint8_t>> out;
  long n = 0;
  for (int p = 0; p < 10; ++p) {
    std::vector<uint8_t> pk(1920 * 4);
    for (int k = 0; k < 1920; ++k, ++n) {
      const double t = n / 192000.0;
      const double l = std::sin(2 * kPi * 1000 * t);
      const double v = 0.4 * l + 0.4 * l * std::sin(2 * kPi * 38000 * t) + 0.09 * std::sin(2 * kPi * 19000 * t);
      zk::writeLE<int32_t>(pk.data() + 4 * k, static_cast<int32_t>(v * 2e9));
    }
    out.push_back(std::move(pk));
  }
  return out;
}

void report(benchmark::State& st, uint64_t allocs) {
  st.counters["allocs_per_block"] = static_cast<double>(allocs) / static_cast<double>(st.iterations());
}

// args: IF setting (0 wide, 1 100 kHz, 2 200 kHz), RDS (0/1)
void BM_WriteDataIQ(benchmark::State& st) {
  static const auto packets = iqPackets();
  zk::TAudioDecoder e;
  e.setIFBW(static_cast<zk::TIFBandwidth>(st.range(0)));
  e.setProcessRDS(st.range(1) != 0);
  for (int i = 0; i < 10; ++i)  // start-up: buffers reach their block sizes
    e.WriteDataIQ(packets[i].data(), 6500 * 4, false, zk::dmph50, 45000.0);
  size_t i = 0;
  const uint64_t before = zk::sampleAllocations();
  for (auto _ : st) {
    const auto& p = packets[i++ % packets.size()];
    e.WriteDataIQ(p.data(), static_cast<int32_t>(p.size()), false, zk::dmph50, 45000.0);
  }
  report(st, zk::sampleAllocations() - before);
  static const char* names[] = {"wide", "100 kHz", "200 kHz"};
  st.SetLabel(std::string(names[st.range(0)]) + (st.range(1) ? ", RDS on" : ", RDS off"));
}
BENCHMARK(BM_WriteDataIQ)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_WriteDataMPX(benchmark::State& st) {
  static const auto packets = mpxPackets();
  zk::TAudioDecoder e;
  for (int i = 0; i < 10; ++i) e.WriteDataMPX(packets[i].data(), 1920 * 4, false, zk::dmph50, 45000.0);
  size_t i = 0;
  const uint64_t before = zk::sampleAllocations();
  for (auto _ : st) {
    const auto& p = packets[i++ % packets.size()];
    e.WriteDataMPX(p.data(), static_cast<int32_t>(p.size()), false, zk::dmph50, 45000.0);
  }
  report(st, zk::sampleAllocations() - before);
}
BENCHMARK(BM_WriteDataMPX)->Unit(benchmark::kMillisecond);

}  // namespace
