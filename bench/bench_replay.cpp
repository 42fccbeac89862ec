// Recording and reading back 60 s of I/Q packets (100 packets of 26000 bytes a
// second, 2.6 MB/s): bytes/s are the payload bytes handed in or delivered.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/replay/replay_reader.h"
#include "storage/replay/replay_synth.h"
#include "storage/replay/replay_writer.h"

namespace {

using namespace zk::replay;
using zk::DirectInvoker;
namespace fs = std::filesystem;

// 6000 packets at 100 a second is 60 s; record() cycles through the 100 distinct packets with i %
// 100, so each is written 60 times.
constexpr int kPackets = 6000;  // 60 s

// Built once, on the first call, from syntheticIQ(0..99); every later call returns the same
// vector, which is why BM_RecordIQ60s calls it before its timed loop.
const std::vector<std::vector<uint8_t>>& packets() {
  static const std::vector<std::vector<uint8_t>> p = [] {
    std::vector<std::vector<uint8_t>> v;
    for (uint32_t i = 0; i < 100; ++i) v.push_back(syntheticIQ(i));
    return v;
  }();
  return p;
}

// The process id keeps concurrent runs in separate folders; create_directories runs on every call,
// so the folder is made again after BM_PlayThrottledIQ60s removes it.
fs::path benchDir() {
  static const fs::path dir = fs::temp_directory_path() / ("zk_bench_replay_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// The writer's clock is pinned to start, and packet i gets the time stamp start + i * 0.01 / 86400
// (a day fraction: 10 ms per packet) and the offset i * 0.01 s, so packet 100 lies exactly 1 s
// after the first.
std::vector<std::string> record(const std::string& name) {
  const double start = zk::EncodeDateTime(2026, 3, 1, 12, 0, 0);
  ReplayWriterOptions o;
  o.now = [start] { return start; };
  TReplayStreamWriter w((benchDir() / name).string(), o);
  const std::vector<uint8_t> info = syntheticDeviceInfo(), cal = syntheticCalibration();
  // Every new part opens with the device info and calibration chunks; the lambda keeps pointers
  // into info and cal, which stay alive because the writer is closed before this function returns.
  w.OnNewPart = [&](TReplayStreamWriter&, TRSChunkSourceArray& m) {
    m.push_back({0, kChunkDeviceInfo, static_cast<uint32_t>(info.size()), info.data()});
    m.push_back({1, kChunkDeviceCalibration, static_cast<uint32_t>(cal.size()), cal.data()});
  };
  for (int i = 0; i < kPackets; ++i) {
    const auto& p = packets()[i % 100];
    w.WriteChunk(kChunkIQ, p.data(), static_cast<uint32_t>(p.size()), true, start + i * 0.01 / 86400, i * 0.01);
  }
  w.Close();
  return w.PartFiles();
}

void BM_RecordIQ60s(benchmark::State& state) {
  packets();
  int round = 0;
  for (auto _ : state) {
    // A new name each round, so no round writes over the previous one's files; their removal is
    // kept out of the timing.
    const auto parts = record("rec" + std::to_string(round++) + ".zrs");
    state.PauseTiming();
    for (const auto& p : parts) fs::remove(p);
    state.ResumeTiming();
  }
  // Packet 0's size is counted for every packet written.
  state.SetBytesProcessed(state.iterations() * kPackets * static_cast<int64_t>(packets()[0].size()));
}
BENCHMARK(BM_RecordIQ60s)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ReadBackIQ60s(benchmark::State& state) {
  // Recorded once, outside the timing; both rounds read the same files.
  const auto parts = record("read.zrs");
  int64_t bytes = 0;
  for (auto _ : state) {
    DirectInvoker invoker;
    TReplayStreamReader reader(invoker);
    for (auto& f : reader.CheckFiles(parts[0])) reader.AddFile(f);
    reader.First();
    TRSChunkHeader h;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    const uint32_t n = reader.LastIdx();
    // Stops at LastIdx or at the first failed GetChunk; bytes adds up over both rounds, matching
    // SetBytesProcessed's total.
    for (uint32_t i = 0; i < n && reader.GetChunk(h, data, size, 1); ++i) bytes += size;
  }
  state.SetBytesProcessed(bytes);
  for (const auto& p : parts) fs::remove(p);
}
BENCHMARK(BM_ReadBackIQ60s)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The player thread's throttled path: read, copy into pooled items, deliver.
void BM_PlayThrottledIQ60s(benchmark::State& state) {
  const auto parts = record("play.zrs");
  int64_t bytes = 0;
  for (auto _ : state) {
    DirectInvoker invoker;
    TReplayStreamReader reader(invoker);
    std::atomic<bool> ended{false};
    std::atomic<int64_t> got{0};
    // The handler may run on the player thread, so ended and got are atomics, and this thread
    // spins on ended.
    reader.SetOnChange([&](const RSNotification& n) {
      if (n.Type == RSContextType::Batch)
        for (const TRSChunkItem* i : *n.Batch) got += i->DataSize;
      if (n.Type == RSContextType::PlaybackEnded) ended = true;
    });
    for (auto& f : reader.CheckFiles(parts[0])) reader.AddFile(f);
    reader.First();
    reader.Play(true);
    while (!ended) std::this_thread::yield();
    bytes += got;
  }
  state.SetBytesProcessed(bytes);
  for (const auto& p : parts) fs::remove(p);
  // Last of the three benchmarks to use the folder.
  fs::remove_all(benchDir());
}
BENCHMARK(BM_PlayThrottledIQ60s)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
