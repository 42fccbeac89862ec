#pragma once
// A row filter that never puts a value into SQL text. Each term names a
// column from the table's own column list, an operator from a fixed set and
// values that are bound as parameters. Names of result, display and order
// columns are checked against the same list. Text() renders the filter for
// showing to the user only; it is never run.
#include <string>
#include <string_view>
#include <vector>

#include "storage/db/db_error.h"
#include "storage/db/db_schema.h"
#include "storage/db/fb_client.h"

namespace zk::db {

enum class TFilterOp {
  Equal,         // =
  NotEqual,      // <>
  Less,          // <
  LessEqual,     // <=
  Greater,       // >
  GreaterEqual,  // >=
  In,            // one of the values
  Containing,    // text contains the value (case-insensitive)
  StartingWith,  // text starts with the value
  IsNull,
  IsNotNull,
};

// The table behind a list id (list 7 is CHANGES), or "" for other ids.
std::string_view ListTable(int listId);
// The table behind a log dataset id, or "" for other ids.
std::string_view DataSetTable(int dataSetId);

// The column's name as stored (upper case), when the table has it; throws
// DbError otherwise.
std::string CheckedColumn(std::string_view table, std::string_view column);
// An ORDER BY list such as "DTM, FREQ desc": every item must be a column of
// the table, optionally followed by ASC or DESC. Returns the list in a
// canonical spelling ("DTM ASC, FREQ DESC"); "" for an empty text. Throws
// DbError for anything else.
std::string CheckedOrderBy(std::string_view table, std::string_view order);

class TDBFilter {
 public:
  struct Term {
    std::string column;
    ColumnKind kind;
    TFilterOp op;
    std::vector<fb::Value> values;
  };

  // Throws DbError when the schema has no such table.
  explicit TDBFilter(std::string_view table);

  // Adds a term joined to the others by AND. Throws DbError for a column the
  // table does not have, an operator that does not fit the column (text
  // operators on numbers, any comparison on a blob), a value of the wrong kind
  // or a wrong number of values (none for the null tests, one or more for In,
  // exactly one otherwise).
  TDBFilter& Add(std::string_view column, TFilterOp op, std::vector<fb::Value> values = {});
  TDBFilter& Add(std::string_view column, TFilterOp op, fb::Value value) {
    return Add(column, op, std::vector<fb::Value>{std::move(value)});
  }

  const std::string& Table() const { return table_; }
  const std::vector<Term>& Terms() const { return terms_; }
  bool Empty() const { return terms_.empty(); }

  // The condition with "?" placeholders, terms joined by " AND " (empty when
  // there are none), and the values for the placeholders in order.
  std::string SqlCondition() const;
  std::vector<fb::Value> Params() const;
  // Binds Params() to s starting at parameter firstIndex; returns the next
  // free index.
  unsigned Bind(fb::Statement& s, unsigned firstIndex) const;

  // For display only, e.g. CNAME = 'O''Brien' AND FREQ IN (87600, 99000).
  std::string Text() const;

 private:
  std::string table_;
  std::vector<ColumnDef> columns_;
  std::vector<Term> terms_;
};

}  // namespace zk::db
