// The structured row filter: checked names, fixed operators, bound values.
#include <gtest/gtest.h>

#include <cmath>

#include "storage/db/db_filter.h"
#include "test_db_util.h"

namespace zk::db {
namespace {

using namespace zk::db::testing;

// A bad table name is refused in the constructor, before any column is added: both a name that is
// no table and a real name with a statement after it throw DbError.
TEST(DbFilter, RefusesWhatIsNotAColumnOperatorOrFittingValue) {
  EXPECT_THROW(TDBFilter("NOSUCH"), DbError);
  EXPECT_THROW(TDBFilter("CAMPAIGNS; DROP TABLE CAMPAIGNS"), DbError);
  struct Case {
    const char* what;
    const char* column;
    TFilterOp op;
    std::vector<fb::Value> values;
  };
  // Each case breaks a different rule: the column must be a plain name of the filter's own table,
  // the operator must suit the column's type, the value's type must match the column, null is no
  // value, and the number of values must fit the operator (one for a comparison, at least one for
  // In, none for a null test).
  const std::vector<Case> bad = {
      {"unknown column", "NOPE", TFilterOp::Equal, {int64_t(1)}},
      {"column with SQL after it", "CMPNAME = '' OR 1=1 --", TFilterOp::Equal, {std::string("x")}},
      {"column of another table", "FREQ", TFilterOp::Equal, {int64_t(1)}},
      {"text operator on a number", "CMPTYPE", TFilterOp::Containing, {std::string("1")}},
      {"text value for a number", "CMPTYPE", TFilterOp::Equal, {std::string("1 OR 1=1")}},
      {"number value for text", "CMPNAME", TFilterOp::Equal, {int64_t(1)}},
      {"null as a value", "CMPNAME", TFilterOp::Equal, {fb::Null{}}},
      {"no value", "CMPTYPE", TFilterOp::Less, {}},
      {"two values", "CMPTYPE", TFilterOp::Equal, {int64_t(1), int64_t(2)}},
      {"empty IN", "CMPTYPE", TFilterOp::In, {}},
      {"value for a null test", "CMPNAME", TFilterOp::IsNull, {std::string("x")}},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    // A fresh filter for each case, so one refused Add cannot hide another.
    TDBFilter f("CAMPAIGNS");
    EXPECT_THROW(f.Add(c.column, c.op, c.values), DbError);
    // A refused Add leaves nothing behind: no partial condition and no stray parameter.
    EXPECT_TRUE(f.Empty());
  }
  TDBFilter blob("CAMPAIGNLOG");
  // A blob column takes no comparison value, and a NaN is refused for CFG_LEVEL, a numeric column
  // that does accept the integer 3 below.
  EXPECT_THROW(blob.Add("CLDATA", TFilterOp::Equal, fb::Blob{1}), DbError);
  EXPECT_THROW(blob.Add("CFG_LEVEL", TFilterOp::Less, std::nan("")), DbError);
  // Add returns the filter, so calls chain. The column name is matched without regard to case and
  // written in upper case. IS NOT NULL adds no placeholder.
  blob.Add("CLDATA", TFilterOp::IsNotNull).Add("cfg_level", TFilterOp::Less, int64_t(3));
  // Conditions are joined with AND in the order they were added.
  EXPECT_EQ(blob.SqlCondition(), "CLDATA IS NOT NULL AND CFG_LEVEL < ?");
}

TEST(DbFilter, NamesAndOrderAreCheckedAgainstTheTable) {
  // Both the table and the column name are trimmed and upper-cased before the check. A name
  // followed by any further text, here a subquery, is refused.
  EXPECT_EQ(CheckedColumn("campaignlog", " cname "), "CNAME");
  EXPECT_THROW(CheckedColumn("CAMPAIGNLOG", "CNAME, (SELECT 1 FROM RDB$DATABASE)"), DbError);
  // Each order item gets an explicit direction, ASC when none is named. A blank order gives an
  // empty string, not an error.
  EXPECT_EQ(CheckedOrderBy("RDSRAWLOG", "dtm, freq desc"), "DTM ASC, FREQ DESC");
  EXPECT_EQ(CheckedOrderBy("RDSRAWLOG", "  "), "");
  // Refused items: a statement after a name, a misspelt direction, a position number, an empty
  // item, a trailing comma, a function call, a collation, and PI, which is a column of
  // RDSSUMMARYLOG and not of RDSRAWLOG.
  for (const char* bad : {"DTM; DROP TABLE RDSRAWLOG", "DTM DESCX", "1", "DTM,,FREQ", "DTM,", "RAND()",
                          "DTM COLLATE X", "PI"})
    EXPECT_THROW(CheckedOrderBy("RDSRAWLOG", bad), DbError) << bad;
  // A list or data-set number maps to its table name. A number without a table, 13 or 0 here,
  // gives an empty string.
  EXPECT_EQ(ListTable(LIST_SYSTEMEVENTS), "CHANGES");
  EXPECT_EQ(ListTable(13), "");
  EXPECT_EQ(DataSetTable(DATASET_ACRDLOG), "ACRDLOG");
  EXPECT_EQ(DataSetTable(0), "");
}

TEST(DbFilter, ConditionHasPlaceholdersAndTextIsForDisplay) {
  TDBFilter f("CAMPAIGNLOG");
  f.Add("CNAME", TFilterOp::Equal, std::string("O'Brien"))
      .Add("TFREQ", TFilterOp::In, {int64_t(87600), int64_t(99000)})
      .Add("DTM", TFilterOp::GreaterEqual, int64_t(5))
      .Add("CIDENT", TFilterOp::StartingWith, std::string("x"));
  // Every value gets its own ?. In gets one ? per value, separated by ", ".
  EXPECT_EQ(f.SqlCondition(), "CNAME = ? AND TFREQ IN (?, ?) AND DTM >= ? AND CIDENT STARTING WITH ?");
  // Params holds the values in placeholder order, with the quote in O'Brien left as it is.
  EXPECT_EQ(f.Params(), (std::vector<fb::Value>{std::string("O'Brien"), int64_t(87600), int64_t(99000), int64_t(5),
                                                std::string("x")}));
  // Text is only for display. Strings are quoted with any inner quote doubled, and numbers appear
  // as written. The database only ever gets SqlCondition with Params bound.
  EXPECT_EQ(f.Text(), "CNAME = 'O''Brien' AND TFREQ IN (87600, 99000) AND DTM >= 5 AND CIDENT STARTING WITH 'x'");
}

class DbFilterOnDatabase : public DbFolderTest {};

TEST_F(DbFilterOnDatabase, HostileNamesAreStoredFilteredAndReadBackUnchanged) {
  auto m = seededModule();
  m->OpenDB();
  fb::Attachment& a = m->Connection();
  const std::vector<std::string> names = {"O'Brien", "'; DROP TABLE CAMPAIGNS; --", "plain", "50% \"off\"_"};
  {
    fb::Transaction tr(a);
    // The names go in through bound parameters, so they are stored exactly. CMPTYPE is the name's
    // index 0 to 3, which the Greater test below relies on.
    fb::Statement ins(tr, "INSERT INTO CAMPAIGNS (CMPNAME, CMPTYPE) VALUES (?, ?)");
    for (size_t i = 0; i < names.size(); ++i) {
      ins.set(0, names[i]);
      ins.set(1, int64_t(i));
      ins.execute();
    }
    tr.commit();
  }
  // Runs the filter's condition as the WHERE clause. ORDER BY ID keeps insert order, so the
  // results compare as vectors.
  auto select = [&](const TDBFilter& f) {
    fb::Transaction tr(a);
    fb::Statement s(tr, "SELECT CMPNAME FROM CAMPAIGNS WHERE " + f.SqlCondition() + " ORDER BY ID");
    // The statement has no placeholders of its own, so the filter's values are bound from position
    // 0.
    f.Bind(s, 0);
    s.execute();
    std::vector<std::string> out;
    while (s.next()) out.push_back(s.getString(0));
    return out;
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n);
    // Each name, matched with Equal, finds exactly its own row and no other.
    EXPECT_EQ(select(TDBFilter("CAMPAIGNS").Add("CMPNAME", TFilterOp::Equal, n)), std::vector<std::string>{n});
  }
  EXPECT_EQ(select(TDBFilter("CAMPAIGNS").Add("CMPNAME", TFilterOp::In, {names[0], names[1]})),
            (std::vector<std::string>{names[0], names[1]}));
  // The lower-case "drop table" finds the upper-case text in names[1], so Containing matches here
  // regardless of case.
  EXPECT_EQ(select(TDBFilter("CAMPAIGNS").Add("CMPNAME", TFilterOp::Containing, std::string("drop table"))),
            std::vector<std::string>{names[1]});
  // Wildcard characters in a value are plain characters.
  EXPECT_EQ(select(TDBFilter("CAMPAIGNS").Add("CMPNAME", TFilterOp::StartingWith, std::string("50% \"off\"_"))),
            std::vector<std::string>{names[3]});
  // Only names[3] begins with "5", and its second character is "0", not "_". The empty result
  // shows that "_" is not taken as a one-character wildcard.
  EXPECT_TRUE(select(TDBFilter("CAMPAIGNS").Add("CMPNAME", TFilterOp::StartingWith, std::string("5_"))).empty());
  // CMPTYPE > 1 keeps names[2] and names[3] (types 2 and 3). NotEqual "plain" then drops names[2],
  // leaving only names[3].
  EXPECT_EQ(select(TDBFilter("CAMPAIGNS").Add("CMPTYPE", TFilterOp::Greater, int64_t(1)).Add(
                "CMPNAME", TFilterOp::NotEqual, std::string("plain"))),
            std::vector<std::string>{names[3]});
  // The table is still there after a name containing DROP TABLE went through the insert and every
  // filter.
  EXPECT_TRUE(RelationExists(a, "CAMPAIGNS"));
  // IsNotNull binds nothing and keeps every inserted row.
  EXPECT_EQ(select(TDBFilter("CAMPAIGNS").Add("CMPNAME", TFilterOp::IsNotNull)).size(), names.size());
}

}  // namespace
}  // namespace zk::db
