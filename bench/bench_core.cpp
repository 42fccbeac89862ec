// Throughput of the core routines that run on bulk data: the CRC of firmware
// and calibration blocks, zlib streams of replay chunks and settings, and the
// per-pixel blend of the skinned display.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/colors.h"
#include "core/crc16.h"
#include "core/zlib_stream.h"

namespace {

// Two of every three bytes are i >> 6, a slowly rising run that compresses well, and every third
// byte is the top byte of a linear congruential step, so the data is neither random nor constant;
// x restarts at 1 on each call, so equal sizes give equal bytes.
std::vector<uint8_t> payload(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 1;
  for (size_t i = 0; i < n; ++i)
    v[i] =
        (i % 3) ? static_cast<uint8_t>(i >> 6) : static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  return v;
}

void BM_Crc16(benchmark::State& state) {
  const auto data = payload(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zk::Crc16Ccitt(data.data(), data.size()));
  // Throughput is reported per input byte: iterations times the buffer size.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// A 2184-byte block and a 1 MiB block.
BENCHMARK(BM_Crc16)->Arg(2184)->Arg(1 << 20);

void BM_Compress(benchmark::State& state) {
  const auto data = payload(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zk::CompressStream(data));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Compress)->Arg(64 << 10)->Arg(1 << 20);

void BM_Decompress(benchmark::State& state) {
  const auto packed = zk::CompressStream(payload(static_cast<size_t>(state.range(0))));
  // Only the decompression is timed, since the stream is packed once before the loop; 16u << 20 is
  // 16 MiB, above both unpacked sizes.
  for (auto _ : state) benchmark::DoNotOptimize(zk::DecompressStream(packed, 16u << 20));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Decompress)->Arg(64 << 10)->Arg(1 << 20);

void BM_BlendPixels(benchmark::State& state) {
  std::vector<uint32_t> pixels(640 * 480);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = 0x80000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  // Looked up once, before the loop, so each pass times only the 640 x 480 calls to BlendColors.
  const auto f = zk::BlendFunction(zk::TBlendMode::bmSoftLight);
  for (auto _ : state) {
    uint32_t acc = 0;
    for (uint32_t p : pixels) acc ^= zk::BlendColors(p, 0xFF3060C0u, f);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_BlendPixels);

}  // namespace
