// Frame parser throughput on a device-like stream (mostly 26,020-byte sample
// frames with small RSQ and RDS frames between them) cut into random batch
// sizes, as reads of the USB driver deliver it.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/endian.h"
#include "link/frame_parser.h"

namespace {

// The frame is filled with 0x5A. The start magic goes at offset 0, the counter at 4, the length at
// 8, the type at 12 and the stop magic right after the payload at 16 + len. With len 40, for
// example, the stop magic is at bytes 56 to 59.
std::vector<uint8_t> Frame(uint16_t type, size_t len, uint32_t count) {
  std::vector<uint8_t> f(len + zk::kZK2PacketOverhead, 0x5A);
  zk::writeLE<uint32_t>(f.data(), zk::kZK2StartMagic);
  zk::writeLE<uint32_t>(f.data() + 4, count);
  zk::writeLE<uint16_t>(f.data() + 8, static_cast<uint16_t>(len));
  zk::writeLE<uint16_t>(f.data() + 12, type);
  zk::writeLE<uint32_t>(f.data() + 16 + len, zk::kZK2StopMagic);
  return f;
}

void BM_ParseDeviceStream(benchmark::State& state) {
  std::mt19937 rng(1);
  std::vector<uint8_t> stream;
  // The loop writes 200 sample frames. A 40-byte type 4 frame follows each i divisible by 10,
  // which gives 20 of them, and a 16-byte type 3 frame follows each i divisible by 9, which gives
  // 23.
  for (uint32_t i = 0; i < 200; ++i) {
    auto f = Frame(0, 26000, i);
    stream.insert(stream.end(), f.begin(), f.end());
    if (i % 10 == 0) {
      auto r = Frame(4, 40, i);
      stream.insert(stream.end(), r.begin(), r.end());
    }
    if (i % 9 == 0) {
      auto r = Frame(3, 16, i);
      stream.insert(stream.end(), r.begin(), r.end());
    }
  }
  // The cut sizes are drawn once from seed 1, between 1 and the argument. The last one is trimmed
  // so the cuts add up to the stream exactly, and every iteration replays the same cuts.
  std::vector<size_t> cuts;
  for (size_t pos = 0; pos < stream.size();) {
    const size_t n = std::uniform_int_distribution<size_t>(1, static_cast<size_t>(state.range(0)))(rng);
    cuts.push_back(std::min(n, stream.size() - pos));
    pos += cuts.back();
  }
  zk::TPAZK2 pa;
  size_t packets = 0;
  // The callback adds up the packets of every call, and frames_per_pass divides that total by the
  // iteration count.
  pa.SetOnPacket([&](zk::TCustomAutomata& a) { packets += a.PacketCount(); });
  for (auto _ : state) {
    size_t pos = 0;
    for (size_t n : cuts) {
      pa.OnData(stream.data() + pos, n);
      pos += n;
    }
  }
  benchmark::DoNotOptimize(packets);
  state.counters["frames_per_pass"] = static_cast<double>(packets) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ParseDeviceStream)->Arg(4096)->Arg(65536)->Arg(262144);

}  // namespace
