// A log dataset walked through one open cursor (as exports walk it): the same
// rows in the same order as the windowed reads, with and without a filter,
// from the start or the middle, and a read behind the cursor.
#include <gtest/gtest.h>

#include <optional>

#include "storage/db/log_dataset.h"
#include "test_db_util.h"

namespace zk::db {
namespace {

using namespace zk::db::testing;

class DbLogDataSetSequential : public DbFolderTest {
 protected:
  void SetUp() override {
    DbFolderTest::SetUp();
    m = seededModule();
    m->OpenDB();
    fb::Transaction tr(m->Connection());
    fb::Statement ins(tr, "INSERT INTO CHANGES (DTC, DTM, DCID, DCDATA) VALUES (0, ?, ?, ?)");
    for (int64_t i = 0; i < kRows; ++i) {
      ins.set(0, (i * 37) % kRows);  // written out of time order
      ins.set(1, int64_t(i % 4 == 0 ? 256 : 4097));
      ins.setBlob(2, std::vector<uint8_t>{uint8_t(i)});
      ins.execute();
    }
    tr.commit();
  }
  std::vector<TLogRow> walk(TLogDataSet& ds, bool sequential) {
    std::vector<TLogRow> rows;
    if (sequential) ds.BeginSequential();
    for (ds.First(); !ds.Eof(); ds.Next()) rows.push_back(ds.Row());
    ds.EndSequential();
    return rows;
  }
  static constexpr int64_t kRows = 101;
  std::unique_ptr<TDBMFB> m;
  TLogDataSet::ConnectionFn conn = [this]() -> fb::Attachment& { return m->Connection(); };
};

TEST_F(DbLogDataSetSequential, GivesTheWindowedRowsInOrder) {
  for (const bool filtered : {false, true}) {
    TLogDataSet ds(DATASET_CHANGES, conn, 7);
    if (filtered) ds.SetFilter(TDBFilter("CHANGES").Add("DCID", TFilterOp::NotEqual, int64_t(256)));
    ds.Open();
    const auto windowed = walk(ds, false);
    ASSERT_EQ(int64_t(windowed.size()), filtered ? 75 : kRows);
    EXPECT_EQ(walk(ds, true), windowed) << filtered;
    // A walk that starts in the middle, after a window was read there.
    ds.BeginSequential();
    EXPECT_EQ(ds.RowAt(50), windowed[50]);
    EXPECT_EQ(ds.RowAt(60), windowed[60]);
    // Behind the cursor: windows again.
    EXPECT_EQ(ds.RowAt(3), windowed[3]);
    EXPECT_EQ(ds.RowAt(70), windowed[70]);
    ds.EndSequential();
  }
}

// Short raw groups come inside the row and long ones as blobs: every length
// around the border, an empty blob and a null one read back exactly, through
// the cursor and through windows alike.
TEST_F(DbLogDataSetSequential, BlobsOfEveryLengthReadBackWhole) {
  const std::vector<std::optional<size_t>> sizes = {std::nullopt, 0, 1, 254, 255, 256, 257, 70000};
  {
    fb::Transaction tr(m->Connection());
    fb::Statement ins(tr, "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ, DATAB) VALUES (0, ?, 1, 98000, ?)");
    for (size_t i = 0; i < sizes.size(); ++i) {
      ins.set(0, int64_t(i));
      if (sizes[i]) {
        std::vector<uint8_t> b(*sizes[i]);
        for (size_t k = 0; k < b.size(); ++k) b[k] = uint8_t(k * 7 + i);  // zero bytes included
        ins.setBlob(1, b);
      } else {
        ins.setNull(1);
      }
      ins.execute();
    }
    tr.commit();
  }
  TLogDataSet ds(DATASET_RDSRAWLOG, conn, 3);
  ds.Open();
  const int blob = ds.FieldIndex("DATAB");
  ASSERT_GE(blob, 0);
  for (const bool sequential : {false, true}) {
    const auto rows = walk(ds, sequential);
    ASSERT_EQ(rows.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      const fb::Value& v = rows[i][size_t(blob)];
      if (!sizes[i]) {
        EXPECT_TRUE(std::holds_alternative<fb::Null>(v)) << sequential;
        continue;
      }
      const auto* b = std::get_if<fb::Blob>(&v);
      ASSERT_NE(b, nullptr) << *sizes[i];
      ASSERT_EQ(b->size(), *sizes[i]) << sequential;
      for (size_t k = 0; k < b->size(); ++k)
        ASSERT_EQ((*b)[k], uint8_t(k * 7 + i)) << *sizes[i] << " at " << k;
    }
  }
}

}  // namespace
}  // namespace zk::db
