// The dataset exporter over a log dataset: the calls a walk makes, the
// cursor afterwards, errors, and the CSV handler's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files.h"
#include "storage/files/data_set_exporter.h"
#include "test_db_util.h"

namespace zk::files {
namespace {

using namespace zk::db::testing;
using db::TLogDataSet;
using S = TDataSetExporterState;

class FilesExporter : public DbFolderTest {
 protected:
  void SetUp() override {
    DbFolderTest::SetUp();
    m = module();
    m->OpenDB();
  }
  void addChanges(int n) {
    db::fb::Transaction tr(m->Connection());
    db::fb::Statement ins(tr, "INSERT INTO CHANGES (DTC, DTM, DCID, DCDATA) VALUES (?, ?, ?, ?)");
    for (int i = 0; i < n; ++i) {
      ins.set(0, int64_t(i));
      ins.set(1, int64_t(1000 + i));
      ins.set(2, int64_t(4097));
      ins.setBlob(3, std::vector<uint8_t>{uint8_t(i)});
      ins.execute();
    }
    tr.commit();
  }
  std::unique_ptr<TLogDataSet> changes() {
    auto ds = std::make_unique<TLogDataSet>(db::DATASET_CHANGES, [this]() -> db::fb::Attachment& { return m->Connection(); }, 2);
    ds->AddCalculatedField({"xNOTE", "Note", true, db::TLogFieldKind::Text, false, 0},
                           [](const TLogDataSet& d, const db::TLogRow& row) {
                             return "row \"" + std::to_string(std::get<int64_t>(row[1])) + "\", ü";
                           });
    return ds;
  }

  // Records every handler call and progress event.
  struct Trace {
    std::vector<S> calls;
    std::vector<double> progressAtCall;
    int progressEvents = 0;
  };
  void hook(TDataSetExporter& e, Trace& t) {
    e.OnNewRecord = [&](S st, const TSimpleColumns&, TLogDataSet&, TExportStream& out) {
      t.calls.push_back(st);
      t.progressAtCall.push_back(e.Progress());
      out.push_back(uint8_t('a' + int(st)));
    };
    e.OnProgress = [&](TDataSetExporter& sender) {
      EXPECT_EQ(&sender, &e);
      ++t.progressEvents;
    };
  }

  std::unique_ptr<db::TDBMFB> m;
};

TEST_F(FilesExporter, EmptyDatasetMakesNoCalls) {
  auto ds = changes();
  ds->Open();
  TDataSetExporter e;
  Trace t;
  hook(e, t);
  e.DataSet = ds.get();
  TExportStream out{1, 2, 3};
  e.ExportToStream(out);
  EXPECT_TRUE(t.calls.empty());
  EXPECT_EQ(t.progressEvents, 0);
  EXPECT_EQ(out, (TExportStream{1, 2, 3}));
  EXPECT_EQ(e.State(), S::dseIdle);
  EXPECT_EQ(e.Progress(), 0.0);
}

TEST_F(FilesExporter, CallSequencesAndProgress) {
  addChanges(4);
  auto ds = changes();
  ds->Open();
  for (const int64_t rows : {1, 4}) {
    SCOPED_TRACE(rows);
    ds->Close();
    if (rows == 1) ds->SetFilter(db::TDBFilter("CHANGES").Add("DTM", db::TFilterOp::Equal, int64_t(1002)));
    else ds->SetFilter(std::nullopt);
    ds->Open();
    TDataSetExporter e;
    Trace t;
    hook(e, t);
    e.DataSet = ds.get();
    TExportStream out;
    e.ExportToStream(out);
    std::vector<S> want{S::dseStart};
    std::vector<double> wantProgress{0.0};
    for (int64_t k = 1; k <= rows; ++k) {
      want.push_back(S::dseProgress);
      wantProgress.push_back(double(k) / double(rows) * 100.0);
    }
    want.push_back(S::dseEnd);
    wantProgress.push_back(100.0);
    EXPECT_EQ(t.calls, want);
    EXPECT_EQ(t.progressAtCall, wantProgress);
    EXPECT_EQ(t.progressEvents, rows + 2);
    EXPECT_EQ(out.size(), size_t(rows + 2));
    EXPECT_EQ(e.State(), S::dseEnd);
  }
}

TEST_F(FilesExporter, CursorAndControlsAreRestoredAlsoAfterAnError) {
  addChanges(5);
  auto ds = changes();
  ds->Open();
  ds->GotoBookmark(3);
  TDataSetExporter e;
  std::vector<bool> controls;
  e.OnControls = [&](bool follow) { controls.push_back(follow); };
  e.DataSet = ds.get();
  e.OnNewRecord = [](S, const TSimpleColumns&, TLogDataSet&, TExportStream&) {};
  TExportStream out;
  e.ExportToStream(out);
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_EQ(controls, (std::vector<bool>{false, true}));

  ds->GotoBookmark(1);
  controls.clear();
  int rows = 0;
  e.OnNewRecord = [&](S st, const TSimpleColumns&, TLogDataSet& d, TExportStream&) {
    if (st == S::dseProgress && ++rows == 4) throw std::runtime_error("disk full");
  };
  EXPECT_THROW(e.ExportToStream(out), std::runtime_error);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(controls, (std::vector<bool>{false, true}));
}

TEST_F(FilesExporter, CsvHandlerBytesAndExportToFile) {
  addChanges(2);
  auto ds = changes();
  ds->Open();
  TSimpleColumns cols;
  cols.AddColumn("Note", "xNOTE", true, "");
  cols.AddColumn("Fixed \"1\"", "", false, "a;b");
  cols.AddColumn("Time", "dtm", true, "");  // field names are looked up case-insensitively in the dataset
  EXPECT_EQ(cols.ColumnByField("xNOTE"), cols.Column(0));
  EXPECT_EQ(cols.ColumnByField("XNOTE"), nullptr);  // but columns match exactly
  EXPECT_EQ(cols.Column(-1), nullptr);
  EXPECT_EQ(cols.Column(3), nullptr);

  TDataSetExporter e;
  e.DataSet = ds.get();
  e.Columns = &cols;
  e.OnNewRecord = CsvRecordHandler(";");
  e.ExportToFile((folder / "x.csv").string());
  const auto bytes = readFile(folder / "x.csv");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "\"Note\";\"Fixed \"\"1\"\"\";\"Time\"\r\n"
            "\"row \"\"1000\"\", ü\";\"a;b\";\"1000\"\r\n"
            "\"row \"\"1001\"\", ü\";\"a;b\";\"1001\"\r\n"
            "\r\n");

  try {
    e.ExportToFile((folder / "missing" / "x.csv").string());
    FAIL() << "no error";
  } catch (const FileError& err) {
    EXPECT_NE(std::string(err.what()).find("No such file or directory"), std::string::npos) << err.what();
  }

  TSimpleColumns bad;
  bad.AddColumn("Nope", "NOSUCH", true, "");
  e.Columns = &bad;
  TExportStream out;
  EXPECT_THROW(e.ExportToStream(out), db::DbError);
}

}  // namespace
}  // namespace zk::files
