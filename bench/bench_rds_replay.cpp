// The replay of stored RDS groups and their continuity analysis: a replay
// step as the RDS tab takes it (three slots from list 1, the group into the
// replay collector) over a 100,000-row list, the analyser over groups in
// memory, and the analysis of that whole list in windows of 499 records.
#include <benchmark/benchmark.h>

#include "core/endian.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_continuity.h"
#include "storage/db/db_records.h"
#include "storage/db/dbm_fb.h"
#include "storage/files/rds_record_source.h"
#include "temp_db_module.h"

namespace {

using namespace zk;

constexpr int kRows = 100000;

std::array<uint8_t, 24> rawGroup(int i) {
  std::array<uint8_t, 24> g{};
  g[2] = 2;
  writeLE<uint16_t>(g.data() + 8, 0xD312);
  writeLE<uint16_t>(g.data() + 10, static_cast<uint16_t>((i % 3 == 0 ? 0x2000 : 0x0000) | (i & 3)));
  writeLE<uint16_t>(g.data() + 12, 0xE000);
  writeLE<uint16_t>(g.data() + 14, 0x4142);
  return g;
}

struct RawList : bench::TempDbModule {
  RawList() : TempDbModule("zk_bench_rds_replay") {
    db::TDBList list;
    for (int i = 0; i < kRows; ++i) {
      auto r = std::make_shared<db::TRDSRawLogRecord>();
      r->FREQ = 98100;
      const auto g = rawGroup(i);
      r->Data.assign(g.begin(), g.end());
      list.push_back(std::move(r));
    }
    module->WriteList(db::LIST_RDSRAWLOG, list);
  }
};

RawList& list() {
  static RawList l;
  return l;
}

// Replay steps per second at delay 0 (the work of one timer tick, without widgets).
void BM_ReplayStepsOverList1(benchmark::State& state) {
  files::TRdsRecordSource src;
  src.SelectDatabase(list().module.get());
  rds::TRDSDataCollector rep;
  int i = 0;
  for (auto _ : state) {
    const auto slots = src.Read(i, 1, 1);
    rds::RDSGroupInput g;
    if (rds::SlotGroup(slots[1], g)) {
      const auto b = g.Bytes();
      rep.AddData(b.data(), static_cast<int>(b.size()), 46000.0 + i * 1e-6, rds::kRDSInputGroup);
    }
    rep.ClearChanges();
    i = (i + 1) % src.Total();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplayStepsOverList1)->Unit(benchmark::kMicrosecond);

// Records per second through the analyser, in memory.
void BM_ContinuityAnalyserInMemory(benchmark::State& state) {
  std::vector<rds::TRdsRecordSlot> slots(10000);
  for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
    auto& s = slots[size_t(i)];
    s.Present = true;
    s.DTM = 46000.0 + i * 88.0 / 86400000.0;
    s.FREQ = 98100;
    s.SetRaw(rawGroup(i));
  }
  int64_t n = 0;
  for (auto _ : state) {
    rds::TContinuityAnalyzer a(true, 1000);
    for (const auto& s : slots) a.Feed(s);
    benchmark::DoNotOptimize(a.Finish());
    n += static_cast<int64_t>(slots.size());
  }
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_ContinuityAnalyserInMemory)->Unit(benchmark::kMillisecond);

// The whole 100,000-row list analysed as the tab does it.
void BM_AnalyseList1(benchmark::State& state) {
  files::TRdsRecordSource src;
  src.SelectDatabase(list().module.get());
  for (auto _ : state) {
    rds::TContinuityAnalyzer a(true, 1000);
    while (a.Position() < src.Total())
      for (const auto& s : src.Read(a.Position(), 0, 498)) a.Feed(s);
    benchmark::DoNotOptimize(a.Finish());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AnalyseList1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
