// The dataset exporter over a log dataset: the calls a walk makes, the
// cursor afterwards, errors, and the CSV handler's bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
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

// Each test starts from the seeded module with its database opened in the test folder, and m keeps
// that module alive for the whole test.
class FilesExporter : public DbFolderTest {
 protected:
  void SetUp() override {
    DbFolderTest::SetUp();
    m = seededModule();
    m->OpenDB();
  }
  // Inserts n CHANGES rows in one transaction, then commits so that a dataset opened afterwards
  // sees them. Row i gets DTC i, DTM 1000+i and a one-byte DCDATA blob holding i, so addChanges(4)
  // gives DTM 1000 to 1003.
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
    // The connection is passed as a callback, so the dataset reaches it only through the module
    // when it needs it.
    auto ds = std::make_unique<TLogDataSet>(db::DATASET_CHANGES, [this]() -> db::fb::Attachment& { return m->Connection(); }, 2);
    // The calculated xNOTE field is built from row[1], which the CSV test shows to be DTM, so DTM
    // 1000 gives `row "1000", ü`. The quotes and the non-ASCII letter are there to exercise CSV
    // quoting.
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
  // Every handler call records its state and the exporter's progress at that moment, then appends
  // one byte ('a' plus the state), so the stream grows by exactly one byte per call. OnProgress
  // only counts events, after checking that the sender is this exporter.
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

// With no rows there is not even a start or end call. The bytes already in the stream stay as they
// are, the state remains idle and progress stays at 0.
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

// The walk is run twice. The DTM = 1002 filter keeps one of the four rows, and no filter keeps all
// four. Each run must give Start, one Progress call per row, then End, and progress read inside
// call k must be k/rows*100. For four rows that is 0, 25, 50, 75, 100 and then 100 again at End.
// There is one progress event per handler call.
TEST_F(FilesExporter, CallSequencesAndProgress) {
  addChanges(4);
  auto ds = changes();
  ds->Open();
  for (const int64_t rows : {1, 4}) {
    SCOPED_TRACE(rows);
    // The filter is changed only while the dataset is closed, and the dataset is reopened before
    // the export.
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

// The export must leave the dataset on the record it started on. It must call OnControls with
// false before walking and with true afterwards, and the second half checks that both still happen
// when the handler throws.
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
    // The exception is thrown on the fourth data row, in the middle of the walk, and it must reach
    // the caller unchanged.
    if (st == S::dseProgress && ++rows == 4) throw std::runtime_error("disk full");
  };
  EXPECT_THROW(e.ExportToStream(out), std::runtime_error);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(controls, (std::vector<bool>{false, true}));
}

// Three kinds of column are used: a calculated field, a fixed column with no field whose default
// text "a;b" contains the separator, and a field named in lower case. The expected file quotes
// every value, doubles embedded quotes and ends each line with CRLF. After the rows comes one more
// bare CRLF.
TEST_F(FilesExporter, CsvHandlerBytesAndExportToFile) {
  addChanges(2);
  auto ds = changes();
  ds->Open();
  TSimpleColumns cols;
  cols.AddColumn("Note", "xNOTE", true, "");
  cols.AddColumn("Fixed \"1\"", "", false, "a;b");
  cols.AddColumn("Time", "dtm", true, "");  // field names are looked up case-insensitively in the dataset
  // ColumnByField compares names exactly. Column returns null for any index outside 0 to 2,
  // negative ones included.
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

  // Exporting into a folder that does not exist must raise FileError, and its text must carry the
  // operating system's message.
  try {
    e.ExportToFile((folder / "missing" / "x.csv").string());
    FAIL() << "no error";
  } catch (const FileError& err) {
    EXPECT_NE(std::string(err.what()).find("No such file or directory"), std::string::npos) << err.what();
  }

  // A target that another program holds locked is refused with the
  // in-use text and left as it was; once released, the export replaces it.
  const std::string held = (folder / "held.csv").string();
  // Each holder pairs a label with a function that locks held.csv and returns the action that
  // releases that lock.
  struct Holder {
    const char* how;
    std::function<std::function<void()>()> take;  // takes the lock, returns its release
  };
  const Holder holders[] = {
      {"flock",
       [&] {
         // The flock is taken on a file description of its own, so closing the descriptor in the
         // release drops the lock.
         const int fd = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
         EXPECT_EQ(::flock(fd, LOCK_EX), 0);
         return std::function<void()>([fd] { ::close(fd); });
       }},
      // A record lock shows only to other processes: a child holds it
      // until the pipe closes.
      {"fcntl in another process",
       [&] {
         // The ready pipe carries the child's result from taking the lock. The quit pipe keeps the
         // child blocked in read until the parent closes its write end and the read sees end of
         // file.
         int ready[2], quit[2];
         EXPECT_EQ(::pipe(ready), 0);
         EXPECT_EQ(::pipe(quit), 0);
         const pid_t child = ::fork();
         if (child == 0) {
           // Only the parent's copy of the quit end may keep the child waiting.
           ::close(quit[1]);
           ::close(ready[0]);
           // F_SETLK with l_start and l_len left at zero locks the whole file, and it fails at
           // once instead of waiting.
           const int fd = ::open(held.c_str(), O_RDWR);
           struct flock l {};
           l.l_type = F_WRLCK;
           l.l_whence = SEEK_SET;
           const char ok = ::fcntl(fd, F_SETLK, &l) == 0 ? 'y' : 'n';
           (void)!::write(ready[1], &ok, 1);
           char c;
           (void)!::read(quit[0], &c, 1);
           ::_exit(0);
         }
         ::close(ready[1]);
         ::close(quit[0]);
         // The parent waits for the child's report, so the lock is surely held, and the report
         // must be 'y', before the test goes on.
         char ok = 0;
         EXPECT_EQ(::read(ready[0], &ok, 1), 1);
         EXPECT_EQ(ok, 'y');
         ::close(ready[0]);
         // The release closes the parent's quit end, which lets the child exit and so drops its
         // lock. waitpid then reaps the child, so the file is free once the release returns.
         return std::function<void()>([child, quit1 = quit[1]] {
           ::close(quit1);
           ::waitpid(child, nullptr, 0);
         });
       }},
  };
  e.Columns = &cols;
  for (const Holder& h : holders) {
    // The file is reset to "kept" before each holder locks it, so the later check sees only what
    // the refused export left behind.
    std::ofstream(held, std::ios::binary) << "kept";
    const std::function<void()> release = h.take();
    EXPECT_TRUE(FileLockedByOther(held)) << h.how;
    try {
      e.ExportToFile(held);
      ADD_FAILURE() << h.how << ": no error";
    } catch (const FileError& err) {
      // The message names the file by its base name, not by its full path.
      EXPECT_EQ(std::string(err.what()),
                "Cannot access the file 'held.csv' because it is being used by another process!")
          << h.how;
    }
    // The refused export must not have truncated or written the locked file.
    const auto kept = readFile(held);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept") << h.how;
    release();
    EXPECT_FALSE(FileLockedByOther(held)) << h.how;
    // Once the lock is released, the same export succeeds and writes exactly the bytes of the
    // earlier x.csv.
    e.ExportToFile(held);
    EXPECT_EQ(readFile(held), bytes) << h.how;
  }
  // Only a held file counts as in use: busy errors do too, others do not.
  EXPECT_TRUE(OsErrorMeansInUse(EBUSY));
  EXPECT_TRUE(OsErrorMeansInUse(ETXTBSY));
  for (int other : {ENOENT, EACCES, ENOSPC, EROFS}) EXPECT_FALSE(OsErrorMeansInUse(other)) << other;

  // A column that names a field the dataset lacks makes ExportToStream throw DbError.
  TSimpleColumns bad;
  bad.AddColumn("Nope", "NOSUCH", true, "");
  e.Columns = &bad;
  TExportStream out;
  EXPECT_THROW(e.ExportToStream(out), db::DbError);
}

}  // namespace
}  // namespace zk::files
