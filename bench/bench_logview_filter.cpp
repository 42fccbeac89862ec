// The log viewer's filter on a raw RDS log of 1,000,000 rows: a pick in the
// frequency list (condition, row count, first window of rows, refill of
// the frequency and day lists), a page shown again (lists, rows and count
// read anew) and a jump of the grid to the last row.
#include <benchmark/benchmark.h>

#include <memory>

#include "logview/filter/dataset_filter.h"
#include "logview/filter/log_filter_rules.h"
#include "storage/db/dbm_fb.h"
#include "storage/db/log_dataset.h"
#include "temp_db_module.h"

namespace {

using namespace zk;
using namespace zk::db;

constexpr int64_t kRows = 1000000;

// A list control in memory.
class MemoryList : public logview::IListControl {
 public:
  int Count() const override { return int(items_.size()); }
  std::string ItemText(int i) const override { return items_[size_t(i)].first; }
  const TValueObject* ItemObject(int i) const override { return items_[size_t(i)].second.get(); }
  void AddItem(const std::string& t, std::shared_ptr<TValueObject> o) override {
    items_.emplace_back(t, std::move(o));
  }
  void ClearItems() override {
    items_.clear();
    index_ = -1;
  }
  int ItemIndex() const override { return index_; }
  void SetItemIndex(int i) override { index_ = i < Count() ? i : -1; }
  bool Enabled() const override { return true; }
  void SetEnabled(bool) override {}
  THandler OnChange() const override { return handler_; }
  void SetOnChange(THandler h) override { handler_ = std::move(h); }
  void Pick(int i) {
    index_ = i;
    handler_(this);
  }

 private:
  std::vector<std::pair<std::string, std::shared_ptr<TValueObject>>> items_;
  int index_ = -1;
  THandler handler_;
};

// One module with the log, made once for every benchmark here.
struct RawLog : bench::TempDbModule {
  RawLog() : TempDbModule("zk_bench_logview") {
    module->SetOnDateTimeFormat(
        [](double dt, bool, bool, bool, std::string& s) { s = std::to_string(int(dt)); });
    fb::Transaction tr(module->Connection());
    fb::Statement s(tr, "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ, DATAB) VALUES (?, ?, 1, ?, ?)");
    std::vector<uint8_t> group(24);
    const int64_t start = DT2DB(45300.0);
    for (int64_t i = 0; i < kRows; ++i) {
      group[8] = uint8_t(i);
      // About eleven groups a second, over twelve days, on four stations.
      s.set(0, start + i * 90);
      s.set(1, start + i * 90);
      s.set(2, int64_t(87600 + (i % 4) * 100));
      s.setBlob(3, group);
      s.execute();
    }
    tr.commit();
  }
  static RawLog& get() {
    static RawLog log;
    return log;
  }
};

// The raw page's filter wired as the log viewer wires it.
struct RawPage {
  explicit RawPage(TDBMFB& m) : dbm(m), ds(*m.GetDataSet(DATASET_RDSRAWLOG)) {
    filter.Cascade = false;
    filter.OnGetFieldValues = [this](logview::TDataSetFilter&, logview::TFilterField& f) {
      const auto q = logview::ValueListQuery(f.FieldName, f.Rule);
      TDBList rows = dbm.ReadListDistinct(LIST_RDSRAWLOG, q.resultField, q.displayField, q.resultTransform,
                                          q.displayTransform, where ? &*where : nullptr);
      std::vector<std::shared_ptr<TValueObject>> values;
      for (auto& r : rows) values.push_back(std::static_pointer_cast<TValueObject>(r));
      logview::ShapeValueList(f.FieldName, values);
      for (auto& v : values) f.Control()->AddItem(v->DisplayValue, v);
    };
    filter.OnChangeSelection = [this](logview::TDataSetFilter& f) {
      TDBFilter next = logview::ComposeFilter(ds.Table(), f);
      where = next;
      ds.SetFilter(next);
      ds.Reopen();
      f.SetWhere(next.Text());
      benchmark::DoNotOptimize(ds.RecordCount());
      if (ds.RecordCount() > 0) benchmark::DoNotOptimize(ds.RowAt(0));
    };
    filter.AddField("FREQ", &freq, "=", "Any Freq");
    filter.AddField("DTM", &from, ">=", "Any Date");
    filter.AddField("DTM", &to, "<=", "Any Date");
  }
  TDBMFB& dbm;
  TLogDataSet& ds;
  std::optional<TDBFilter> where;
  MemoryList freq, from, to;
  logview::TDataSetFilter filter;
};

// One pick per iteration, between a station and "Any Freq".
void BM_FilterChange(benchmark::State& state) {
  RawPage page(*RawLog::get().module);
  int pick = 2;
  for (auto _ : state) {
    page.freq.Pick(pick);
    pick = pick == 0 ? 2 : 0;
  }
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond);

// A page shown again with a station picked: every list read anew under the
// same condition, then the rows and their count.
void BM_PageShownAgain(benchmark::State& state) {
  RawPage page(*RawLog::get().module);
  page.freq.Pick(2);
  for (auto _ : state) page.filter.Refresh();
}
BENCHMARK(BM_PageShownAgain)->Unit(benchmark::kMillisecond);

// The same page's rows and count alone, as a page change read them before
// the lists were read with them.
void BM_PageRowsReadAgain(benchmark::State& state) {
  RawPage page(*RawLog::get().module);
  page.freq.Pick(2);
  for (auto _ : state) {
    page.ds.Reopen();
    benchmark::DoNotOptimize(page.ds.RecordCount());
    if (page.ds.RecordCount() > 0) benchmark::DoNotOptimize(page.ds.RowAt(0));
  }
}
BENCHMARK(BM_PageRowsReadAgain)->Unit(benchmark::kMillisecond);

// The grid's jump from the first row to the last (the way back is not timed).
void BM_JumpToLastRow(benchmark::State& state) {
  TLogDataSet& ds = *RawLog::get().module->GetDataSet(DATASET_RDSRAWLOG);
  ds.SetFilter(std::nullopt);
  ds.Reopen();
  const int64_t last = ds.RecordCount() - 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ds.RowAt(last));
    state.PauseTiming();
    ds.RowAt(0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_JumpToLastRow)->Unit(benchmark::kMillisecond);

}  // namespace
