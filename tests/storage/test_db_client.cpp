// The Firebird layer against a real embedded database in a temporary folder.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "storage/db/fb_client.h"
#include "test_db_util.h"

namespace zk::db {
namespace {

using namespace zk::db::testing;

// Each test gets a newly created database in the fixture's folder, holding table T with one column
// per value type and generator G.
class FbClient : public DbFolderTest {
 protected:
  void SetUp() override {
    DbFolderTest::SetUp();
    att = fb::Attachment::create(folder / "t.fdb", 4096, false);  // scratch file: no need to wait for the disk
    att.executeImmediate(
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, I64 BIGINT, D DOUBLE PRECISION, F FLOAT, "
        "S VARCHAR(10), B BLOB SUB_TYPE 0)");
    att.executeImmediate("CREATE GENERATOR G");
  }
  void TearDown() override {
    // The attachment is closed before the base class's TearDown runs.
    att.close();
    DbFolderTest::TearDown();
  }
  fb::Attachment att;
};

TEST_F(FbClient, TypedValuesRoundTripThroughParameters) {
  // Text that would break or change the statement if it were spliced in.
  const std::string tricky = "a'b\"; DROP TABLE T; --\xC3\xA9";
  std::vector<uint8_t> big(200000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 31 + 7);
  struct Row {
    fb::Value i, i64, d, f, s, b;
  };
  // Rows cover the 32-bit limits in I, the 64-bit limits in I64, nulls in every column, a
  // 10-character text that fills VARCHAR(10), and a 200000-byte blob.
  const std::vector<Row> rows = {
      {int64_t(-2147483647 - 1), std::numeric_limits<int64_t>::min(), -1.5e300, 0.25, std::string("abc"),
       fb::Blob{0, 1, 2}},
      {int64_t(2147483647), std::numeric_limits<int64_t>::max(), 0.1, -3.5, std::string(""), fb::Blob{}},
      {fb::Null{}, fb::Null{}, fb::Null{}, fb::Null{}, fb::Null{}, fb::Null{}},
      {int64_t(7), int64_t(1) << 40, 2.0, 1.0, std::string("0123456789"), big},
  };
  {
    fb::Transaction tr(att);
    // RETURNING makes each execute yield exactly one row. G starts at zero in a new database, so
    // IDs run 1 to 4.
    fb::Statement ins(tr, "INSERT INTO T (ID, I, I64, D, F, S, B) VALUES (GEN_ID(G, 1), ?, ?, ?, ?, ?, ?) RETURNING ID");
    int64_t expectId = 1;
    for (const auto& r : rows) {
      ins.set(0, r.i);
      ins.set(1, r.i64);
      ins.set(2, r.d);
      ins.set(3, r.f);
      ins.set(4, r.s);
      ins.set(5, r.b);
      ins.execute();
      ASSERT_TRUE(ins.next());  // the RETURNING row
      EXPECT_EQ(ins.getInt(0), expectId++);
      EXPECT_FALSE(ins.next());
    }
    fb::Statement t(tr, "INSERT INTO T (ID, S) VALUES (99, ?)");
    // Only the first 10 bytes are bound, so the text fits VARCHAR(10).
    t.set(0, tricky.substr(0, 10));
    t.execute();
    EXPECT_EQ(t.affectedRows(), 1);
    tr.commit();
  }
  fb::Transaction tr(att);
  fb::Statement sel(tr, "SELECT I, I64, D, F, S, B FROM T WHERE ID < ? ORDER BY ID");
  // ID 99 is excluded, so only the four typed rows come back, in insertion order.
  sel.set(0, int64_t(99));
  sel.execute();
  for (const auto& r : rows) {
    ASSERT_TRUE(sel.next());
    // Values compare as variants, so the all-null row expects Null back, not a zero.
    EXPECT_EQ(sel.get(0), r.i);
    EXPECT_EQ(sel.get(1), r.i64);
    EXPECT_EQ(sel.get(2), r.d);
    EXPECT_EQ(sel.get(3), r.f);
    EXPECT_EQ(sel.get(4), r.s);
    // An empty blob and a null blob both read as no bytes.
    EXPECT_EQ(sel.getBlob(5), std::holds_alternative<fb::Blob>(r.b) ? std::get<fb::Blob>(r.b) : fb::Blob{});
  }
  EXPECT_FALSE(sel.next());
  EXPECT_THROW(sel.isNull(0), DbError);  // past the end there is no row to read
}

TEST_F(FbClient, ColumnsByNameAndTextEdgeCases) {
  {
    fb::Transaction tr(att);
    fb::Statement ins(tr, "INSERT INTO T (ID, S) VALUES (?, ?)");
    ins.set(0, int64_t(1));
    ins.set(1, "\xC3\xA9t\xC3\xA9");  // counts 3 characters, 5 bytes
    ins.execute();
    tr.commit();
  }
  fb::Transaction tr(att);
  fb::Statement sel(tr, "SELECT S AS TEXTVAL, (SELECT COUNT(*) FROM T) AS N, R.RDB$RELATION_NAME FROM T "
                        "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = 'T'");
  sel.execute();
  ASSERT_TRUE(sel.next());
  // The alias is written TEXTVAL in the query but looked up as textval, and the lookup still finds
  // it.
  EXPECT_EQ(sel.getString(sel.column("textval")), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(sel.getInt(sel.column("N")), 1);  // BIGINT from COUNT
  EXPECT_EQ(sel.getString(2), "T");           // CHAR padding trimmed
  EXPECT_THROW(sel.column("NOPE"), DbError);
}

TEST_F(FbClient, ErrorsCarryFirebirdsFormattedStatus) {
  fb::Transaction tr(att);
  try {
    fb::Statement bad(tr, "SELECT NOPE FROM T");
    FAIL() << "prepare should fail";
  } catch (const fb::FbError& e) {
    EXPECT_NE(std::string(e.what()).find("Column unknown"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("NOPE"), std::string::npos) << e.what();
    EXPECT_FALSE(e.codes().empty());
  }
  fb::Statement ins(tr, "INSERT INTO T (ID, S) VALUES (?, ?)");
  ins.set(0, int64_t(1));
  ins.set(1, "12345678901");  // one character too long
  // After the failed execute the same statement is reused: the next bind and execute succeed.
  EXPECT_THROW(ins.execute(), fb::FbError);
  ins.set(1, "ok");
  ins.execute();
  // A duplicate key is reported with the engine's own words.
  try {
    // Re-executing with ID 1 still bound inserts a duplicate key.
    ins.execute();
    FAIL();
  } catch (const fb::FbError& e) {
    EXPECT_NE(std::string(e.what()).find("PRIMARY"), std::string::npos) << e.what();
  }
  // The statement has only parameters 0 and 1.
  EXPECT_THROW(ins.set(2, int64_t(0)), DbError);  // no such parameter
}

TEST_F(FbClient, UncommittedWorkIsRolledBackAndBlobsAreCapped) {
  {
    fb::Transaction tr(att);
    fb::Statement ins(tr, "INSERT INTO T (ID, B) VALUES (?, ?)");
    ins.set(0, int64_t(1));
    ins.setBlob(1, std::vector<uint8_t>(1000, 1));
    ins.execute();
    tr.commit();
  }
  {
    fb::Transaction tr(att);
    fb::Statement ins(tr, "INSERT INTO T (ID) VALUES (2)");
    ins.execute();
  }  // no commit
  fb::Transaction tr(att);
  fb::Statement sel(tr, "SELECT ID, B FROM T");
  sel.execute();
  ASSERT_TRUE(sel.next());
  EXPECT_EQ(sel.getInt(0), 1);
  // The blob holds 1000 bytes, so a cap of 999 is refused and a cap of exactly 1000 is allowed.
  EXPECT_THROW(sel.getBlob(1, 999), DbError);
  EXPECT_EQ(sel.getBlob(1, 1000).size(), 1000u);
  EXPECT_FALSE(sel.next());
}

}  // namespace
}  // namespace zk::db
