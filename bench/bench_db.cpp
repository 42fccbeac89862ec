// Database throughput on the embedded engine: writing raw RDS log rows and
// walking a large log through the windowed log dataset. A receiver writes
// about 11 groups a second per station, for days on end.
#include <benchmark/benchmark.h>

#include "storage/db/dbm_fb.h"
#include "storage/db/log_dataset.h"
#include "temp_db_module.h"

namespace {

using namespace zk::db;

struct TempModule : zk::bench::TempDbModule {
  TempModule() : TempDbModule("zk_bench_db") {}
  void insertRaw(int64_t rows, int64_t firstDtm) {
    fb::Transaction tr(module->Connection());
    fb::Statement s(tr, "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ, DATAB) VALUES (?, ?, 1, ?, ?)");
    std::vector<uint8_t> group(24);
    for (int64_t i = 0; i < rows; ++i) {
      group[8] = uint8_t(i);
      s.set(0, firstDtm + i * 90);
      s.set(1, firstDtm + i * 90);
      s.set(2, int64_t(87600 + (i % 4) * 100));
      s.setBlob(3, group);
      s.execute();
    }
    tr.commit();
  }
};

// Rows written per second, one transaction per batch of state.range(0).
void BM_InsertRawRows(benchmark::State& state) {
  TempModule db;
  int64_t dtm = 0;
  for (auto _ : state) {
    db.insertRaw(state.range(0), dtm);
    dtm += state.range(0) * 90;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertRawRows)->Arg(1000)->Unit(benchmark::kMillisecond);

// Walks 100,000 raw rows in order through windows of 2000 rows.
void BM_WalkRawLog(benchmark::State& state) {
  TempModule db;
  db.insertRaw(100000, 0);
  int64_t rows = 0;
  for (auto _ : state) {
    TLogDataSet walk(DATASET_RDSRAWLOG, [&]() -> fb::Attachment& { return db.module->Connection(); }, 2000);
    walk.Open();
    for (walk.First(); !walk.Eof(); walk.Next()) benchmark::DoNotOptimize(walk.Row());
    rows += walk.RecordCount();
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_WalkRawLog)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
