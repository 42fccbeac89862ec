// Every log exported in every format it offers, byte for byte against the
// files in tests/logview/data/ (checked once by eye and by Python's csv).
// The fixture database holds rows in all six logs; the system and change
// pages are split by their change code as the pages split them. The campaign
// CSV's notation is given here; the other logs' numbers follow the user's
// notation, a "." under the test runner. With ZK_UPDATE_GOLDENS=1 in the
// environment the files are written instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/files.h"
#include "log_export_fixture.h"
#include "logview/export/campaign_csv.h"
#include "logview/filter/log_filter_rules.h"
#include "storage/db/db_filter.h"
#include "storage/files/data_set_exporter.h"
#include "storage/files/log_export_handlers.h"

namespace zk::logview {
namespace {

namespace fs = std::filesystem;

class LogExportGoldens : public test::LogExportDb {
 protected:
  void SetUp() override {
    test::LogExportDb::SetUp();
    using V = db::fb::Value;
    db::fb::Transaction tr(m->Connection());
    auto run = [&](const std::string& sql, const std::vector<V>& values) {
      db::fb::Statement s(tr, sql);
      for (size_t i = 0; i < values.size(); ++i) s.set(unsigned(i), values[i]);
      s.execute();
    };
    const int64_t t0 = db::DT2DB(EncodeDateTime(2026, 12, 14, 8, 30, 0, 0));
    std::vector<uint8_t> group(24, 0);
    group[2] = 2;
    group[7] = 0x40;
    // Blocks D300, D200, D100, D000 as the raw log stores them: little-endian.
    for (int b = 0; b < 4; ++b) writeLE<uint16_t>(group.data() + 8 + 2 * b, uint16_t((0xD3 - b) << 8));
    const std::string raw = "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ, DATAB) VALUES (0, ?, 1, ?, ?)";
    run(raw, {V(t0), V(int64_t(98500)), V(db::fb::Blob(group))});
    run(raw, {V(t0 + 10), V(int64_t(1)), V(db::fb::Blob(group.begin(), group.begin() + 12))});
    run(raw, {V(t0 + 20), V(int64_t(101100)), V(db::fb::Blob())});
    const std::string ch = "INSERT INTO CHANGES (DTC, DTM, DCID, DCDATA) VALUES (0, ?, ?, ?)";
    run(ch, {V(t0), V(int64_t(256)), V(db::fb::Blob{'S', 0, 't', 0, 'a', 0, ',', 0, '"', 0})});
    run(ch, {V(t0 + 1), V(int64_t(4098)), V(db::fb::Blob{0x34, 0x12, 0, 0})});
    run(ch, {V(t0 + 2), V(int64_t(257)), V(db::fb::Blob{0xC4, 0x80, 0x01, 0})});
    run("INSERT INTO ACRDLOG (DTC, DTM, VERSIONID, FREQ, MESSAGEID, STATUS, CID, TECH, TS, REFTIME, "
        "TMOFFSET) "
        "VALUES (0, ?, 1, 98500, 2, 'Detected; \"ok\"', 'C1', 'T', 1.5, 3600, 2)",
        {V(t0)});
    tr.commit();
  }

  void check(int dataSetId, const files::TOnNewRecordEvent& handler, const std::string& name) {
    db::TLogDataSet& ds = open(dataSetId);
    // The system and change pages share one table, split by the change code.
    if (dataSetId == db::DATASET_SYSTEMEVENTS || dataSetId == db::DATASET_CHANGES) {
      ds.Close();
      ds.SetFilter(
          db::TDBFilter(ds.Table())
              .Add("DCID",
                   dataSetId == db::DATASET_SYSTEMEVENTS ? db::TFilterOp::Equal : db::TFilterOp::NotEqual,
                   int64_t(256)));
      ds.Open();
    }
    const files::TSimpleColumns cols = files::TSimpleColumns::VisibleFieldsOf(ds);
    files::TDataSetExporter e;
    e.DataSet = &ds;
    e.Columns = &cols;
    e.OnNewRecord = handler;
    const fs::path out = folder / name;
    e.ExportToFile(out.string());
    const fs::path golden = fs::path(ZK_SOURCE_DIR) / "tests" / "logview" / "data" / name;
    const auto bytes = ReadWholeFile(out.string(), 1 << 20);
    if (const char* u = std::getenv("ZK_UPDATE_GOLDENS"); u && std::string(u) == "1") {
      fs::create_directories(golden.parent_path());
      WriteFileDurably(golden.string(), bytes);
      return;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden;
    EXPECT_TRUE(bytes == ReadWholeFile(golden.string(), 1 << 20)) << name << " differs from " << golden;
  }
};

TEST_F(LogExportGoldens, EveryLogInEveryFormat) {
  TCampaignCsvSettings s;
  s.Delimiter = ';';
  s.Drive.SpeedUnits = 1;
  s.Drive.MPXUnits = TMPXUnit::mpxuPERC;
  s.Drive.ExternalAttenuator = 1.5;
  check(db::DATASET_RDSRAWLOG, files::CsvRecordHandler(";"), "raw_log.csv");
  check(db::DATASET_RDSRAWLOG, files::GroupFileRecordHandler(), "raw_log.grp");
  check(db::DATASET_RDSSUMMARYLOG, files::CsvRecordHandler(","), "sum_log.csv");
  check(db::DATASET_SYSTEMEVENTS, files::CsvRecordHandler(";"), "sys_log.csv");
  check(db::DATASET_CHANGES, files::CsvRecordHandler(";"), "change_log.csv");
  check(db::DATASET_ACRDLOG, files::CsvRecordHandler(";"), "watermark_log.csv");
  check(db::DATASET_CAMPAIGNLOG, CampaignCsvRecordHandler(s, GridColumns(db::DATASET_CAMPAIGNLOG)),
        "campaign_log.csv");
  check(db::DATASET_CAMPAIGNLOG, files::CampaignDataFileRecordHandler(), "campaign_log.cgn");
}

}  // namespace
}  // namespace zk::logview
