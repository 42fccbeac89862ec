// Log exports from the database into files: a raw RDS log of 1,000,000 rows
// to CSV (goal: 200,000 rows a second or more) and 100,000 campaign log rows
// to a campaign data file. Each reports rows a second and the process's peak
// resident memory; the CSV export is also run over the first 100,000 rows
// before, so that a peak that grew with the rows shows as a difference.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>

#include "campaigns/campaign_log.h"
#include "storage/db/db_filter.h"
#include "storage/db/dbm_fb.h"
#include "storage/db/log_dataset.h"
#include "storage/files/data_set_exporter.h"
#include "storage/files/log_export_handlers.h"
#include "temp_db_module.h"

namespace {

using namespace zk;
using namespace zk::db;

constexpr int64_t kRawRows = 1000000;
constexpr int64_t kCampaignRows = 100000;

double peakRssMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

struct Logs : bench::TempDbModule {
  Logs() : TempDbModule("zk_bench_log_export") {
    module->SetOnDateTimeFormat([](double dt, bool, bool, bool, std::string& s) { s = std::to_string(dt); });
    fb::Transaction tr(module->Connection());
    {
      fb::Statement s(tr, "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ, DATAB) VALUES (?, ?, 1, ?, ?)");
      std::vector<uint8_t> group(24);
      const int64_t start = DT2DB(45300.0);
      for (int64_t i = 0; i < kRawRows; ++i) {
        group[8] = uint8_t(i);
        group[10] = uint8_t(i >> 8);
        s.set(0, start + i * 90);
        s.set(1, start + i * 90);
        s.set(2, int64_t(87600 + (i % 4) * 100));
        s.setBlob(3, group);
        s.execute();
      }
    }
    {
      fb::Statement s(
          tr,
          "INSERT INTO CAMPAIGNLOG (DTC, DTM, G_LAT, G_LON, CNAME, CIDENT, CTYPE, TNAME, TFREQ, TOBSERVE, "
          "TSWTYPE, TSWFROM, CFG_LEVEL, CFG_BUFF, CLID, CLDATA) VALUES (0, ?, ?, ?, 'Tour', "
          "'141226_120000', 1, 'T1', 98500, 30, 0, 0, 25.5, 2, 1, ?)");
      campaigns::TCampaignBlobWriter w;
      campaigns::TSchedulerDataPool pool;
      pool.VP.PS = "STATION";
      pool.VP.RTA = "Now playing: a song by an artist";
      const auto blobSpan = w.Snapshot(pool);
      const std::vector<uint8_t> blob(blobSpan.begin(), blobSpan.end());
      for (int64_t i = 0; i < kCampaignRows; ++i) {
        s.set(0, int64_t(i));
        s.set(1, int64_t(0x100000 + i));
        s.set(2, int64_t(0x200000 + i));
        s.setBlob(3, blob);
        s.execute();
      }
    }
    tr.commit();
  }
  static Logs& get() {
    static Logs logs;
    return logs;
  }

  // Runs the export of the dataset's first rows (all when rows is 0) into a file.
  void exportTo(int dataSetId, const files::TOnNewRecordEvent& handler, int64_t rows,
                benchmark::State& state) {
    TLogDataSet& ds = *module->GetDataSet(dataSetId);
    ds.Close();
    if (rows > 0) {
      TDBFilter f(ds.Table());
      f.Add("DTM", TFilterOp::Less, DT2DB(45300.0) + rows * 90);
      ds.SetFilter(f);
    } else {
      ds.SetFilter(std::nullopt);
    }
    ds.Open();
    const files::TSimpleColumns cols = files::TSimpleColumns::VisibleFieldsOf(ds);
    files::TDataSetExporter e;
    e.DataSet = &ds;
    e.Columns = &cols;
    e.OnNewRecord = handler;
    const std::string file = (folder / "export.out").string();
    for (auto _ : state) e.ExportToFile(file);
    state.SetItemsProcessed(state.iterations() * ds.RecordCount());
    state.counters["rows"] = double(ds.RecordCount());
    state.counters["file_MiB"] = double(std::filesystem::file_size(file)) / (1 << 20);
    state.counters["peak_rss_MiB"] = peakRssMiB();
  }
};

void BM_RawRdsToCsv(benchmark::State& state) {
  Logs::get().exportTo(DATASET_RDSRAWLOG, files::CsvRecordHandler(","), state.range(0), state);
}
BENCHMARK(BM_RawRdsToCsv)->Arg(100000)->Arg(kRawRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CampaignToCgn(benchmark::State& state) {
  Logs::get().exportTo(DATASET_CAMPAIGNLOG, files::CampaignDataFileRecordHandler(), 0, state);
}
BENCHMARK(BM_CampaignToCgn)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
