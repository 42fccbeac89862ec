// The list operations on the embedded engine: raw RDS groups written through
// WriteList as the shell writes them, and the RDS tab paging through the raw
// log with GetRecords (a reload every 2000 rows at most).
#include <benchmark/benchmark.h>

#include "storage/db/db_records.h"
#include "storage/db/dbm_fb.h"
#include "temp_db_module.h"

namespace {

using namespace zk::db;

constexpr int kRows = 100000;

struct TempModule : zk::bench::TempDbModule {
  TempModule() : TempDbModule("zk_bench_lists") {}
  // rows new raw-log records of 24-byte groups, written as one list.
  void write(int rows) {
    TDBList list;
    list.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
      auto r = std::make_shared<TRDSRawLogRecord>();
      r->FREQ = 87600 + (i % 4) * 100;
      r->Data.assign(24, uint8_t(i));
      list.push_back(std::move(r));
    }
    module->WriteList(LIST_RDSRAWLOG, list);
  }
};

// Rows per second written by WriteList, 100,000 per list.
void BM_WriteListRawRows(benchmark::State& state) {
  TempModule db;
  int64_t rows = 0;
  for (auto _ : state) {
    db.write(kRows);
    rows += kRows;
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_WriteListRawRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// Rows per second paged through by GetRecords, state.range(0) rows a page,
// from the first row to the last of a 100,000-row log.
void BM_PageRawRows(benchmark::State& state) {
  TempModule db;
  db.write(kRows);
  const int page = int(state.range(0));
  const int total = db.module->GetRecordsCount(LIST_RDSRAWLOG);
  int64_t rows = 0;
  for (auto _ : state) {
    db.module->ClearCache(LIST_RDSRAWLOG);
    for (int offset = 0; offset < total; offset += page) {
      TDBList l = db.module->GetRecords(LIST_RDSRAWLOG, page, offset, nullptr, "");
      if (l.empty()) state.SkipWithError("a page came back empty");
      benchmark::DoNotOptimize(l.data());
      db.module->FreeList(LIST_RDSRAWLOG, l);
    }
    rows += total;
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_PageRawRows)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
