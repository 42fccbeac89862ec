// Campaign log blobs as the campaign tab builds them on every event, and one
// thread-side tick of the scheduler. Allocations per iteration are counted
// after a warm-up: the blob writer reuses its buffer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "campaigns/campaign_log.h"
#include "campaigns/campaign_model.h"
#include "campaigns/scheduler.h"
#include "core/clock.h"
#include "storage/replay/gui_invoker.h"

namespace {
std::atomic<int64_t> gAllocs{0};
}  // namespace

void* operator new(size_t n) {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace zk::campaigns;

TSchedulerDataPool pool() {
  TSchedulerDataPool p;
  p.FP.Freq = 98500;
  p.FP.vRF = 55.0;
  p.VP.PS = "RADIO 1 ";
  p.VP.RTA = "Now playing: a song of about sixty-four characters of RadioText";
  p.VP.RTB = "";
  for (uint8_t c = 1; c <= 12; ++c) p.VP.AFS.push_back({c, zk::rds::TAFRegion::afrUnknown});
  return p;
}

// Reports bytes/s and the allocations per iteration after the first one.
template <class F>
void measure(benchmark::State& state, F&& encode) {
  size_t bytes = encode();  // warm-up: the buffers reach their size
  const int64_t before = gAllocs.load();
  int64_t iterations = 0;
  for (auto _ : state) {
    bytes = encode();
    ++iterations;
  }
  state.counters["allocs_per_iter"] = double(gAllocs.load() - before) / double(iterations ? iterations : 1);
  state.SetBytesProcessed(int64_t(bytes) * iterations);
}

void BM_SnapshotBlob(benchmark::State& state) {
  TCampaignBlobWriter w;
  const TSchedulerDataPool p = pool();
  measure(state, [&] {
    auto b = w.Snapshot(p);
    benchmark::DoNotOptimize(b.data());
    return b.size();
  });
}
BENCHMARK(BM_SnapshotBlob);

void BM_BandScanBlob201(benchmark::State& state) {
  TCampaignBlobWriter w;
  std::vector<TScanPoint> scan, smooth;
  for (int i = 0; i < 201; ++i) {
    scan.push_back({87500.0 + 100.0 * i, 20.0 + (i % 17)});
    smooth.push_back({87500.0 + 100.0 * i, 21.0 + (i % 13)});
  }
  measure(state, [&] {
    auto b = w.BandScan(scan, smooth, 1);
    benchmark::DoNotOptimize(b.data());
    return b.size();
  });
}
BENCHMARK(BM_BandScanBlob201);

// One tick (thread rule, event, commit) of a frequency campaign that loops
// over two tasks, the GUI half moving on at once.
void BM_SchedulerTick(benchmark::State& state) {
  zk::ManualClock clock;
  zk::replay::DirectInvoker invoker;
  TCampaignManager manager;
  TCampaign* c = manager.AddCampaign(1, 0, "C", TCampaignType::cmptFreq);
  c->AddTask(1, 0, "A", 98000, 1, TTaskSwitchMode::tsmNone);
  c->AddTask(2, 1, "B", 99000, 1, TTaskSwitchMode::tsmNone);
  TScheduler sch(clock, invoker, false);
  using S = TSchedulerState;
  sch.SetOnSchedulerEvent([&](TScheduler& s, S& next) {
    switch (s.State()) {
      case S::ssIdle: next = S::ssPrepare; break;
      case S::ssInit: s.SetActiveCampaign(c); break;
      case S::ssBeforeStart: next = S::ssStart; break;
      case S::ssWaitGPSFix: next = S::ssCheckGPSFix; break;
      case S::ssCheckGPSFix: next = S::ssGetNextTask; break;
      case S::ssTune: next = S::ssCheckTune; break;
      case S::ssCheckTune: next = S::ssBuffering; break;
      case S::ssBuffering: next = S::ssObserving; break;
      case S::ssObserving: next = S::ssTuneFinish; break;
      default: break;
    }
  });
  sch.SetActive(true);
  for (auto _ : state) benchmark::DoNotOptimize(sch.Step());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SchedulerTick);

}  // namespace
