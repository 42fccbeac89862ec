// Campaign log blobs as the campaign tab builds them on every event, and one
// thread-side tick of the scheduler. Allocations per iteration are counted
// after a warm-up: the blob writer reuses its buffer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "campaigns/campaign_controller.h"
#include "campaigns/campaign_log.h"
#include "campaigns/campaign_model.h"
#include "campaigns/campaign_store.h"
#include "campaigns/campaign_tab_rules.h"
#include "campaigns/scheduler.h"
#include "core/clock.h"
#include "core/datetime.h"
#include "data/rds/rds_collector.h"
#include "link/zk2_records.h"
#include "storage/db/dbm_fb.h"
#include "core/gui_invoker.h"

namespace {
// Counts every call of the replaced global operator new on any thread. Relaxed order is enough
// because only totals are read.
std::atomic<int64_t> gAllocs{0};
}  // namespace

// Replacing the global operator new makes every allocation in the process visible to the counter,
// including those inside the code under test.
void* operator new(size_t n) {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  // A zero-byte request still asks malloc for one byte, because operator new must return a usable
  // non-null pointer for size 0. If malloc fails, it throws, as the standard form does.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both deletes release with std::free, to match the malloc in operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace zk::campaigns;

// A pool with its frequency part filled and an RDS part holding an eight-character PS, a long
// RadioText A, an empty B and twelve AF entries of unknown region. This gives the blob encoders
// every kind of field to write.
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
  // The first call is left out of the count, so buffers grown on it don't show as per-iteration
  // allocations. Its size also stands as the byte count if the loop never runs.
  size_t bytes = encode();  // warm-up: the buffers reach their size
  const int64_t before = gAllocs.load();
  int64_t iterations = 0;
  for (auto _ : state) {
    bytes = encode();
    ++iterations;
  }
  // The divisor is guarded against zero iterations. For example, 300 allocations over 100
  // iterations report 3.
  state.counters["allocs_per_iter"] = double(gAllocs.load() - before) / double(iterations ? iterations : 1);
  // The size of the last encoding is multiplied by the iteration count.
  state.SetBytesProcessed(int64_t(bytes) * iterations);
}

void BM_SnapshotBlob(benchmark::State& state) {
  TCampaignBlobWriter w;
  const TSchedulerDataPool p = pool();
  measure(state, [&] {
    auto b = w.Snapshot(p);
    // DoNotOptimize on the data keeps the encode from being dropped, since only its size is used
    // afterwards.
    benchmark::DoNotOptimize(b.data());
    return b.size();
  });
}
BENCHMARK(BM_SnapshotBlob);

void BM_BandScanBlob201(benchmark::State& state) {
  TCampaignBlobWriter w;
  std::vector<TScanPoint> scan, smooth;
  // 201 points 100 apart, from 87500 to 107500, with levels cycling modulo 17 and 13 so the raw
  // and smooth sets differ.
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
  zk::DirectInvoker invoker;
  TCampaignManager manager;
  TCampaign* c = manager.AddCampaign(1, 0, "C", TCampaignType::cmptFreq);
  c->AddTask(1, 0, "A", 98000, 1, TTaskSwitchMode::tsmNone);
  c->AddTask(2, 1, "B", 99000, 1, TTaskSwitchMode::tsmNone);
  TScheduler sch(clock, invoker, false);
  using S = TSchedulerState;
  // The handler picks the next state itself, so each Step moves on without waiting for a tuner or
  // a GPS fix. ssInit only selects the campaign, and states not listed keep whatever next the
  // scheduler set.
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
  // DoNotOptimize keeps the result of Step so the call is not removed.
  for (auto _ : state) benchmark::DoNotOptimize(sch.Step());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SchedulerTick);

// --- the controller ---

// A host that confirms every tune at once and measures a fixed level.
class BenchHost final : public ICampaignHost {
 public:
  // rf_ gets one value, 55.0, and FindAP returns it for kMeterRF, so every observation reads the
  // same level.
  explicit BenchHost(zk::ManualClock& c, zk::db::ICustomDataBaseModule* dm) : clock_(c), dm_(dm), rf_(100, c) {
    rf_.PutValue(55.0);
  }
  zk::TConfigData& Settings() override { return settings_; }
  int GetLastFreq() override { return last_; }
  void SetFreq(int f) override { last_ = f; }
  void SetSourceInput(zk::TTunerSource s) override { settings_.TUNER_Source = s; }
  // This always reports success with the config last set, so the controller's read of the DSP
  // config never fails.
  bool GetDSPConfig(zk::TFTDIConfig& c) override {
    c = dsp_;
    return true;
  }
  void SetDSPConfig(const zk::TFTDIConfig& c) override { dsp_ = c; }
  void BandScan(zk::TBandScanInnerCommand&) override {}
  void AlertForm(zk::TAlertFlagSet, zk::TAlertFlagSet, zk::TAlertFlagSet) override {}
  bool SchedulerOrReplay() override { return false; }
  const zk::TCustomSignalHistory* BandScanHistory() override { return nullptr; }
  const zk::TCustomSignalHistory* BandScanSmoothHistory() override { return nullptr; }
  zk::TSignalType BandScanOnSignal() override { return zk::TSignalType::stAverage; }
  double BandScanTunerStep() override { return 100.0; }
  const zk::TAvgPeak* FindAP(int id) override { return id == kMeterRF ? &rf_ : nullptr; }
  std::string MeterUnits(int) override { return "kHz"; }
  const zk::rds::TRDSDataCollector* RDSCollector() override { return &rds_; }
  bool Stereo() override { return true; }
  TCampaignSetup SetupInfo() override { return {}; }
  void SystemLog(const std::string&) override {}
  // Wall time follows the virtual clock: a fixed day plus nowMs as a fraction of 86,400,000 ms.
  // Advancing 100 ms moves Now by about 1.16e-6 days.
  double Now() override { return zk::EncodeDateTime(2027, 1, 1) + double(clock_.nowMs()) / 86400000.0; }
  uint32_t TickCount() override { return uint32_t(clock_.nowMs()); }
  zk::db::ICustomDataBaseModule* DM() override { return dm_; }

 private:
  zk::ManualClock& clock_;
  zk::db::ICustomDataBaseModule* dm_;
  zk::TConfigData settings_ = zk::kDefaultConfigData;
  zk::TFTDIConfig dsp_;
  int last_ = 9850;
  zk::TAvgPeak rf_;
  zk::rds::TRDSDataCollector rds_{clock_};
};

class NullView final : public ICampaignStatusView {
 public:
  void SetText(TCampaignLabel, const std::string&) override {}
  void SetRed(TCampaignLabel, bool) override {}
  void SetActionRow(int, const std::string&) override {}
  void SetRunning(bool) override {}
  void SetStartEnabled(bool) override {}
  void RepaintChart() override {}
  int64_t MinVisualTimeMs() override { return 100; }
  bool BaseMayUpdateVisuals() override { return true; }
};

// The scheduler tick whose event writes a task record (list 11) into the
// embedded database, of a frequency campaign with no buffering and no
// observation time: only those ticks are timed. Reports the 99th percentile.
void BM_ControllerTickWithLogInsert(benchmark::State& state) {
  namespace fs = std::filesystem;
  // The process id in the directory name keeps concurrent runs apart. Any leftover from an earlier
  // run is removed before the database opens.
  const fs::path dir = fs::temp_directory_path() / ("zk_bench_campaign_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  {
    zk::db::TDBMFB::Options o;
    o.log = [](const std::string&) {};
    zk::db::TDBMFB dbm(dir, o);
    dbm.OpenDB();
    zk::ManualClock clock;
    zk::DirectInvoker invoker;
    TScheduler sch(clock, invoker, false);
    BenchHost host(clock, &dbm);
    host.Settings().SCH_BufferingTime = 0;
    NullView view;
    TCampaignController ctl(sch, host, view);
    TCampaignManager manager;
    TCampaign* c = manager.AddCampaign(1, 0, "C", TCampaignType::cmptFreq);
    c->AddTask(1, 0, "A", 98000, 0, TTaskSwitchMode::tsmNone);
    c->AddTask(2, 1, "B", 99000, 0, TTaskSwitchMode::tsmNone);
    ctl.SetSelectedCampaign(c);
    sch.ModifyPool([](TSchedulerDataPool& p) {
      p = pool();
      p.FP.Fix = 3;
    });
    bool logged = false;
    // OnLogged marks a step that wrote a record; only such steps are timed below.
    ctl.OnLogged = [&](int32_t, bool) { logged = true; };
    ctl.StartCampaign();
    // Each feed reports the frequency last tuned, so the controller sees its tune confirmed at
    // once.
    auto feed = [&] {
      zk::TZK2_RSQ r{};
      r.RSQ.FREQ = uint16_t(host.GetLastFreq());
      ctl.Do_RSQ(r, 0.0, true);
    };
    std::vector<double> ms;
    for (auto _ : state) {
      for (;;) {
        // Virtual time moves 100 ms before each step, so the steps that depend on time advance
        // without real waiting.
        clock.advanceMs(100);
        feed();
        // The flag is reset before each step. Steps that log nothing still run but are not timed,
        // and the loop goes on until one logs.
        logged = false;
        const auto t0 = std::chrono::steady_clock::now();
        sch.Step();
        // Only the Step call is timed; the feed and the clock advance lie outside it.
        const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (logged) {
          state.SetIterationTime(d);
          ms.push_back(d * 1000.0);
          break;
        }
      }
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
      state.counters["p50_ms"] = ms[ms.size() / 2];
      // With 300 samples, 300*99/100 = 297. The min keeps the index in range for small counts: one
      // sample gives index 0.
      state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
  }
  fs::remove_all(dir);
}
// Manual time makes the report the sum of the logging steps' durations. The 300 fixed iterations
// give the percentiles their samples.
BENCHMARK(BM_ControllerTickWithLogInsert)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// One signal-quality feed into the data pool (labels included).
void BM_PoolFeedRsq(benchmark::State& state) {
  zk::ManualClock clock;
  zk::DirectInvoker invoker;
  TScheduler sch(clock, invoker, false);
  BenchHost host(clock, nullptr);
  NullView view;
  TCampaignController ctl(sch, host, view);
  zk::TZK2_RSQ r{};
  r.RSQ.FREQ = 9850;
  r.AGC.FMAGC1 = 4;
  // The same record is fed every time and there is no database, so only the pool update and its
  // labels are measured.
  for (auto _ : state) ctl.Do_RSQ(r, 0.0, true);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolFeedRsq);

// The campaign tab's SavePositions over 20 frequency campaigns of 10 tasks
// each, stored in the embedded database as the tab stores it (one batch):
// every campaign and task row is written again with its number in the tree
// order (goal: under 2 s).
void BM_SavePositions20x10(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zk_bench_positions_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  {
    zk::db::TDBMFB::Options o;
    o.log = [](const std::string&) {};
    zk::db::TDBMFB dbm(dir, o);
    dbm.OpenDB();
    TCampaignManager manager;
    TCampaignStore store(manager, &dbm);
    store.Connect();
    std::vector<TTreeRow> rows;
    for (int c = 0; c < 20; ++c) {
      TCampaign* campaign = manager.AddCampaign(-1, c, "Campaign " + std::to_string(c), TCampaignType::cmptFreq);
      rows.push_back({campaign, nullptr});
      for (int t = 0; t < 10; ++t)
        rows.push_back({campaign, campaign->AddTask(-1, t, "Task " + std::to_string(t), 87600 + 100 * t, 2,
                                                    TTaskSwitchMode::tsmNone)});
    }
    bool flip = false;
    for (auto _ : state) {
      // Each pass stores a changed order: the first two tasks of every
      // campaign change places.
      std::vector<TTreeRow> order = rows;
      // The stride of 11 is one campaign row plus its ten task rows. Each i is a campaign's row,
      // so i+1 and i+2 are its first two tasks; the last campaign row is 209, and 211 stays within
      // the 220 rows.
      if (flip)
        for (size_t i = 0; i + 2 < order.size(); i += 11) std::swap(order[i + 1], order[i + 2]);
      // Passes alternate between the first order and the swapped one, so each pass stores an order
      // different from the one before.
      flip = !flip;
      // All the position writes of a pass go into one batch, as the tab stores them.
      store.BeginBatch();
      SavePositions(manager, order, {});
      store.EndBatch();
    }
    // 220 rows per pass: 20 campaign rows plus 200 task rows.
    state.SetItemsProcessed(state.iterations() * 220);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_SavePositions20x10)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
