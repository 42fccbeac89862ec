// Log datasets over a real database: fixed order, filter, windowed rows,
// cursor, bookmarks, field metadata and calculated fields.
#include <gtest/gtest.h>

#include <algorithm>

#include "storage/db/log_dataset.h"
#include "test_db_util.h"

namespace zk::db {
namespace {

using namespace zk::db::testing;

class DbLogDataSet : public DbFolderTest {
 protected:
  void SetUp() override {
    DbFolderTest::SetUp();
    m = seededModule();
    m->OpenDB();
    // 2500 change rows written out of time order; every tenth a system event.
    fb::Transaction tr(m->Connection());
    fb::Statement ins(tr, "INSERT INTO CHANGES (DTC, DTM, DCID, DCDATA) VALUES (?, ?, ?, ?)");
    for (int64_t i = 0; i < kRows; ++i) {
      const int64_t dtm = (i * 7919) % kRows;  // a permutation of 0..kRows-1
      ins.set(0, i);
      ins.set(1, dtm);
      ins.set(2, int64_t(i % 10 == 0 ? 256 : 4097 + i % 5));
      ins.setBlob(3, std::vector<uint8_t>{uint8_t(dtm & 0xFF)});
      ins.execute();
    }
    tr.commit();
  }
  static constexpr int64_t kRows = 2500;
  std::unique_ptr<TDBMFB> m;
};

TEST_F(DbLogDataSet, WalksEveryRowInOrderThroughWindows) {
  TLogDataSet ds(DATASET_CHANGES, [&]() -> fb::Attachment& { return m->Connection(); }, 300);
  EXPECT_THROW(ds.RecordCount(), DbError);  // closed
  ds.Open();
  ASSERT_EQ(ds.RecordCount(), kRows);
  const int dtm = ds.FieldIndex("dtm");
  const int data = ds.FieldIndex("DCDATA");
  ASSERT_GE(dtm, 0);
  int64_t n = 0;
  for (ds.First(); !ds.Eof(); ds.Next(), ++n) {
    ASSERT_EQ(ds.RecNo(), n);
    ASSERT_EQ(std::get<int64_t>(ds.Value(size_t(dtm))), n);  // DTM ascending
    ASSERT_EQ(std::get<fb::Blob>(ds.Value(size_t(data))), fb::Blob{uint8_t(n & 0xFF)});
  }
  EXPECT_EQ(n, kRows);
  EXPECT_THROW(ds.Row(), DbError);  // past the end

  // Random access and bookmarks move the window as needed.
  EXPECT_EQ(std::get<int64_t>(ds.RowAt(2400)[size_t(dtm)]), 2400);
  EXPECT_EQ(std::get<int64_t>(ds.RowAt(5)[size_t(dtm)]), 5);
  ds.GotoBookmark(1234);
  const auto mark = ds.GetBookmark();
  ds.First();
  ds.Next();
  ds.GotoBookmark(mark);
  EXPECT_EQ(std::get<int64_t>(ds.Value(size_t(dtm))), 1234);
  EXPECT_THROW(ds.RowAt(kRows), DbError);
  EXPECT_THROW(ds.GotoBookmark(-1), DbError);
  ds.Close();
  EXPECT_THROW(ds.First(), DbError);
}

// Windows near the end are read in the reversed order; they must hold the
// same rows as a forward read, with equal order keys and NULL frequencies
// in the log, and rows written after Open must not shift them.
TEST_F(DbLogDataSet, WindowsFromTheEndMatchTheForwardOrder) {
  auto insertRaw = [&](int64_t from, int64_t to, int64_t dtmOffset) {
    fb::Transaction tr(m->Connection());
    fb::Statement ins(tr, "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ, DATAB) VALUES (?, ?, 1, ?, ?)");
    for (int64_t i = from; i < to; ++i) {
      ins.set(0, i);
      ins.set(1, dtmOffset + i % 5);
      if (i % 3 == 0)
        ins.set(2, fb::Value{});
      else
        ins.set(2, 87600 + i % 2 * 100);
      ins.setBlob(3, std::vector<uint8_t>{uint8_t(i)});
      ins.execute();
    }
    tr.commit();
  };
  insertRaw(0, 41, 0);
  auto conn = [&]() -> fb::Attachment& { return m->Connection(); };
  TLogDataSet whole(DATASET_RDSRAWLOG, conn, 1000);  // one window, read forward
  whole.Open();
  std::vector<TLogRow> expected;
  for (whole.First(); !whole.Eof(); whole.Next()) expected.push_back(whole.Row());
  ASSERT_EQ(expected.size(), 41u);

  TLogDataSet ds(DATASET_RDSRAWLOG, conn, 4);
  ds.Open();
  insertRaw(41, 50, 100);  // later rows, after the end of the open order
  ASSERT_EQ(ds.RecordCount(), 41);
  for (int64_t i = 40; i >= 0; --i) ASSERT_EQ(ds.RowAt(i), expected[size_t(i)]) << i;
  for (int64_t i = 0; i < 41; ++i) ASSERT_EQ(ds.RowAt(i), expected[size_t(i)]) << i;
}

TEST_F(DbLogDataSet, FilterSelectsRowsAndAppliesAtOpen) {
  TLogDataSet* events = m->GetDataSet(DATASET_SYSTEMEVENTS);
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(m->GetDataSet(DATASET_SYSTEMEVENTS), events);  // one object per id
  EXPECT_EQ(m->GetDataSet(0), nullptr);
  EXPECT_EQ(m->GetDataSet(7), nullptr);

  events->SetFilter(TDBFilter("CHANGES").Add("DCID", TFilterOp::Equal, int64_t(256)));
  events->Open();
  EXPECT_EQ(events->RecordCount(), kRows / 10);
  // A new filter waits for the next open.
  events->SetFilter(TDBFilter("CHANGES").Add("DCID", TFilterOp::NotEqual, int64_t(256)).Add(
      "DTM", TFilterOp::Less, int64_t(100)));
  EXPECT_EQ(events->RecordCount(), kRows / 10);
  events->Close();
  events->Open();
  int64_t n = 0, last = -1;
  for (events->First(); !events->Eof(); events->Next(), ++n) {
    const int64_t dtm = std::get<int64_t>(events->Value(1));
    EXPECT_LT(dtm, 100);
    EXPECT_GT(dtm, last);
    EXPECT_NE(std::get<int64_t>(events->Value(2)), 256);
    last = dtm;
  }
  EXPECT_EQ(n, 90);
  EXPECT_EQ(events->RecordCount(), 90);

  EXPECT_THROW(events->SetFilter(TDBFilter("CAMPAIGNLOG")), DbError);
  events->SetFilter(TDBFilter("CHANGES").Add("DCID", TFilterOp::Equal, int64_t(1)));
  events->Close();
  events->Open();
  EXPECT_EQ(events->RecordCount(), 0);
  events->First();
  EXPECT_TRUE(events->Eof());
}

TEST_F(DbLogDataSet, FieldsLabelsAndCalculatedValues) {
  struct Case {
    int id;
    std::string table;
    std::vector<std::string> shown;  // visible fields as name=label
  };
  // The grids' columns in their order: calculated texts and stored texts.
  const std::vector<Case> cases = {
      {DATASET_RDSRAWLOG,
       "RDSRAWLOG",
       {"cDTM=Date/Time", "cFREQS=Freq[MHz]", "cGROUP=Group", "cBLOCK0=BLOCK 0", "cBLOCK1=BLOCK 1",
        "cBLOCK2=BLOCK 2", "cBLOCK3=BLOCK 3", "cERR=Errors"}},
      {DATASET_SYSTEMEVENTS, "CHANGES", {"cDTM=Date/Time", "cEVENT=Event"}},
      {DATASET_RDSSUMMARYLOG,
       "RDSSUMMARYLOG",
       {"cDTM=Date/Time", "cFREQS=Freq[MHz]", "cPI=PI", "cTA=TA", "cTP=TP", "cMS=MS", "cPTY=PTY", "cDI=DI", "PS=PS",
        "RTA=RTA", "RTB=RTB", "cAF=AF", "cCTD=RDS Date", "cCTT=RDS Time"}},
      {DATASET_CHANGES, "CHANGES", {"cDTM=Date/Time", "cEVENT=What", "cCHANGE=Changed to"}},
      {DATASET_CAMPAIGNLOG,
       "CAMPAIGNLOG",
       {"CNAME=Campaign Name", "CIDENT=Campaign ID", "TNAME=Task Name", "cDTM=Date/Time", "cCTYPE=Campaign Type",
        "cTFREQ=Freq[MHz]/PI/CALL", "cTSWTYPE=Switch Type", "cTSWFROM=Switch From", "cCLID=Data Type"}},
      {DATASET_ACRDLOG,
       "ACRDLOG",
       {"cDTM=Date/Time", "cFREQS=Freq[MHz]", "STATUS=Status", "CID=Content ID", "TECH=Technology", "cTS=TimeStamp",
        "cREFTIME=Ref Time", "cTMOFFSET=Offset", "cUTC=TimeStamp UTC"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TLogDataSet* ds = m->GetDataSet(c.id);
    EXPECT_EQ(ds->Table(), c.table);
    std::vector<std::string> shown;
    for (const auto& f : ds->Fields()) {
      if (!f.calculated) {
        EXPECT_EQ(CheckedColumn(c.table, f.name), f.name);  // every data field is a real column
      }
    }
    for (size_t i : ds->VisibleFields()) shown.push_back(ds->Fields()[i].name + "=" + ds->Fields()[i].label);
    EXPECT_EQ(shown, c.shown);
    ds->Open();  // every field list selects
    ds->Close();
  }
  EXPECT_THROW(TLogDataSet(7, [&]() -> fb::Attachment& { return m->Connection(); }), DbError);

  TLogDataSet* ds = m->GetDataSet(DATASET_CHANGES);
  ds->AddCalculatedField({.name = "EVENT", .label = "Event", .visible = true, .width = 12},
                         [](const TLogDataSet& d, const TLogRow& r) {
                           return std::to_string(std::get<int64_t>(r[2])) + (d.Tag ? " rbds" : " rds");
                         });
  // A calculated field may not take the name of a stored one.
  TLogField clash;
  clash.name = "dcid";
  EXPECT_THROW(ds->AddCalculatedField(clash, [](const TLogDataSet&, const TLogRow&) { return ""; }), DbError);
  const int ev = ds->FieldIndex("EVENT");
  ASSERT_GE(ev, 0);
  EXPECT_TRUE(ds->Fields()[size_t(ev)].calculated);
  ds->SetFilter(TDBFilter("CHANGES").Add("DTM", TFilterOp::Equal, int64_t(3)));
  ds->Open();
  ASSERT_EQ(ds->RecordCount(), 1);
  ds->First();
  const std::string dcid = ds->Text(2);
  EXPECT_EQ(ds->Text(size_t(ev)), dcid + " rds");
  ds->Tag = 1;
  EXPECT_EQ(ds->Text(size_t(ev)), dcid + " rbds");
  EXPECT_EQ(ds->Text(1), "3");
  EXPECT_THROW(ds->Value(size_t(ev)), DbError);  // nothing stored for a calculated field
}

}  // namespace
}  // namespace zk::db

namespace zk::db {
namespace {

using namespace zk::db::testing;

// Reopen applies a new filter, and on a database error leaves the dataset
// open with its old filter, count and rows; a row's text is read without
// moving the cursor.
TEST_F(DbLogDataSet, ReopenKeepsTheOldStateWhenTheDatabaseFails) {
  bool failing = false;
  TLogDataSet ds(
      DATASET_CHANGES,
      [&]() -> fb::Attachment& {
        if (failing) throw DbError("the database went away");
        return m->Connection();
      },
      300);
  ds.Reopen();  // a closed dataset simply opens
  ASSERT_EQ(ds.RecordCount(), kRows);
  const int dcid = ds.FieldIndex("DCID");
  ds.GotoBookmark(7);
  EXPECT_EQ(ds.Text(ds.RowAt(2000), size_t(dcid)), ds.Text(ds.RowAt(2000), size_t(dcid)));
  EXPECT_EQ(ds.RecNo(), 7);

  ds.SetFilter(TDBFilter("CHANGES").Add("DCID", TFilterOp::Equal, int64_t(256)));
  failing = true;
  EXPECT_THROW(ds.Reopen(), DbError);
  ASSERT_TRUE(ds.Active());
  EXPECT_EQ(ds.RecordCount(), kRows);
  EXPECT_EQ(ds.RecNo(), 7);
  EXPECT_EQ(ds.Filter()->Terms().size(), 1u);  // the set filter waits for the next try
  failing = false;
  ds.Reopen();
  EXPECT_EQ(ds.RecordCount(), kRows / 10);
  EXPECT_EQ(ds.Text(ds.RowAt(0), size_t(dcid)), "256");
}

}  // namespace
}  // namespace zk::db
