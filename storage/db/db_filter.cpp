/*
 * Turns filter and sort requests into SQL that names only columns of the schema. Table names are
 * looked up with FindSchemaTable and column names matched against TableColumns after trimming and
 * upper-casing. TDBFilter::Add checks each term's operator, value count and value types against
 * its column and keeps the schema's spelling. SqlCondition joins the terms with AND using ?
 * placeholders, Params and Bind supply the values in the same order, and Text renders the same
 * condition with the values inline as literals. ListTable and DataSetTable map ids to table names.
 */
#include "storage/db/db_filter.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "storage/db/db_types.h"
#include "core/text_format.h"

namespace zk::db {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

const TableDef& tableOf(std::string_view table) {
  const TableDef* t = FindSchemaTable(table);
  if (!t) throw DbError("no table " + std::string(table) + " to filter");
  return *t;
}

const ColumnDef& columnOf(const std::vector<ColumnDef>& cols, std::string_view table, std::string_view column) {
  // A match needs the schema name to equal the trimmed upper-case form, so " freq " finds a column
  // named FREQ.
  const std::string want = AsciiUpper(trim(column));
  for (const auto& c : cols)
    if (c.name == want) return c;
  throw DbError("table " + std::string(table) + " has no column \"" + std::string(column) + "\"");
}

const char* opText(TFilterOp op) {
  switch (op) {
    case TFilterOp::Equal: return "=";
    case TFilterOp::NotEqual: return "<>";
    case TFilterOp::Less: return "<";
    case TFilterOp::LessEqual: return "<=";
    case TFilterOp::Greater: return ">";
    case TFilterOp::GreaterEqual: return ">=";
    case TFilterOp::In: return "IN";
    case TFilterOp::Containing: return "CONTAINING";
    case TFilterOp::StartingWith: return "STARTING WITH";
    case TFilterOp::IsNull: return "IS NULL";
    case TFilterOp::IsNotNull: return "IS NOT NULL";
  }
  // Reached only for a value outside the listed enumerators.
  throw DbError("unknown filter operator");
}

// Every kind but Text and Blob counts as a number, which rules out the text operators.
bool isNumber(ColumnKind k) { return k != ColumnKind::Text && k != ColumnKind::Blob; }

// Whether a value may be compared with a column of this kind.
bool fits(ColumnKind k, const fb::Value& v) {
  switch (k) {
    case ColumnKind::Integer:
    // Integer columns take only int64 values; a double such as 1.5 is refused, not truncated.
    case ColumnKind::BigInt: return std::holds_alternative<int64_t>(v);
    case ColumnKind::Double:
    case ColumnKind::Float:
      // Floating columns also take int64, and doubles only when finite, so NaN or infinity never
      // reach a query.
      return std::holds_alternative<int64_t>(v) ||
             (std::holds_alternative<double>(v) && std::isfinite(std::get<double>(v)));
    case ColumnKind::Text: return std::holds_alternative<std::string>(v);
    case ColumnKind::Blob: return false;
  }
  return false;
}

std::string literalText(const fb::Value& v) {
  if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  if (const auto* d = std::get_if<double>(&v)) {
    char buf[40];
    // %.17g keeps enough digits to read back the same double: 0.1 prints as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", *d);
    return buf;
  }
  if (const auto* s = std::get_if<std::string>(&v)) {
    std::string out = "'";
    for (char c : *s) {
      // A quote is doubled, so it's becomes 'it''s'.
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + "'";
  }
  // Any other alternative of the value prints as NULL.
  return "NULL";
}

}  // namespace

std::string_view ListTable(int listId) {
  switch (listId) {
    case LIST_RDSRAWLOG: return "RDSRAWLOG";
    case LIST_PRESETREGIONS: return "PRESETREGIONS";
    case LIST_PRESETS: return "PRESETS";
    case LIST_VISUALVALUES: return "VISUALVALUES";
    case LIST_LAYOUTS: return "LAYOUTS";
    // Two list ids share the CHANGES table.
    case LIST_CHANGES:
    case LIST_SYSTEMEVENTS: return "CHANGES";
    case LIST_RDSSUMMARYLOG: return "RDSSUMMARYLOG";
    case LIST_CAMPAIGNS: return "CAMPAIGNS";
    case LIST_TASKS: return "TASKS";
    case LIST_CAMPAIGNLOG: return "CAMPAIGNLOG";
    case LIST_ACRDLOG: return "ACRDLOG";
    // Unknown ids give an empty name.
    default: return "";
  }
}

std::string_view DataSetTable(int dataSetId) {
  switch (dataSetId) {
    case DATASET_RDSRAWLOG: return "RDSRAWLOG";
    case DATASET_SYSTEMEVENTS:
    case DATASET_CHANGES: return "CHANGES";
    case DATASET_RDSSUMMARYLOG: return "RDSSUMMARYLOG";
    case DATASET_CAMPAIGNLOG: return "CAMPAIGNLOG";
    case DATASET_ACRDLOG: return "ACRDLOG";
    default: return "";
  }
}

// Returns the schema's spelling of the column; throws DbError for an unknown table or column.
std::string CheckedColumn(std::string_view table, std::string_view column) {
  return columnOf(TableColumns(tableOf(table)), table, column).name;
}

std::string CheckedOrderBy(std::string_view table, std::string_view order) {
  const auto cols = TableColumns(tableOf(table));
  std::string out;
  std::string_view rest = order;
  // A blank order gives an empty result.
  if (trim(rest).empty()) return out;
  for (;;) {
    // Items are split at commas; for a table with FREQ and ID, " freq desc, id" becomes "FREQ
    // DESC, ID ASC".
    const size_t comma = rest.find(',');
    std::string_view item = trim(rest.substr(0, comma));
    std::string dir;
    if (const size_t sp = item.find_first_of(" \t"); sp != std::string_view::npos) {
      // Everything after the first blank must be one direction word: "freq desc x" gives "DESC X"
      // and is refused.
      dir = AsciiUpper(trim(item.substr(sp + 1)));
      item = item.substr(0, sp);
      if (dir != "ASC" && dir != "DESC")
        throw DbError("order \"" + std::string(order) + "\": expected ASC or DESC after " + std::string(item));
    }
    // Catches ",," and a trailing comma, whose last item trims to empty.
    if (item.empty()) throw DbError("order \"" + std::string(order) + "\": empty item");
    if (!out.empty()) out += ", ";
    out += columnOf(cols, table, item).name + " " + (dir.empty() ? "ASC" : dir);
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return out;
}

// Both lookups throw DbError for an unknown table, so no filter is built for one; the stored name
// is the schema's.
TDBFilter::TDBFilter(std::string_view table) : table_(tableOf(table).name), columns_(TableColumns(tableOf(table))) {}

TDBFilter& TDBFilter::Add(std::string_view column, TFilterOp op, std::vector<fb::Value> values) {
  const ColumnDef& c = columnOf(columns_, table_, column);
  const std::string what = "filter on " + table_ + "." + c.name + " " + opText(op);
  const bool nullTest = op == TFilterOp::IsNull || op == TFilterOp::IsNotNull;
  if (nullTest) {
    if (!values.empty()) throw DbError(what + ": takes no value");
  } else {
    if (c.kind == ColumnKind::Blob) throw DbError(what + ": a blob column can only be tested for null");
    if ((op == TFilterOp::Containing || op == TFilterOp::StartingWith) && isNumber(c.kind))
      throw DbError(what + ": a text operator on a number column");
    // IN needs at least one value, every other value operator exactly one.
    if (op == TFilterOp::In ? values.empty() : values.size() != 1)
      throw DbError(what + ": wrong number of values (" + std::to_string(values.size()) + ")");
    for (const auto& v : values)
      if (!fits(c.kind, v)) throw DbError(what + ": value " + literalText(v) + " does not fit the column");
  }
  // Terms keep the order of Add calls; SqlCondition and Params both walk them in it, so
  // placeholders and values line up.
  terms_.push_back({c.name, c.kind, op, std::move(values)});
  return *this;
}

std::string TDBFilter::SqlCondition() const {
  std::string out;
  for (const auto& t : terms_) {
    if (!out.empty()) out += " AND ";
    out += t.column;
    out += ' ';
    out += opText(t.op);
    if (t.op == TFilterOp::In) {
      out += " (";
      // One placeholder per value: three values give IN (?, ?, ?).
      for (size_t i = 0; i < t.values.size(); ++i) out += i ? ", ?" : "?";
      out += ")";
    } else if (!t.values.empty()) {
      out += " ?";
    }
  }
  return out;
}

std::vector<fb::Value> TDBFilter::Params() const {
  std::vector<fb::Value> out;
  for (const auto& t : terms_) out.insert(out.end(), t.values.begin(), t.values.end());
  return out;
}

// Returns the next free index, so parameters after the filter's can be bound from it.
unsigned TDBFilter::Bind(fb::Statement& s, unsigned firstIndex) const {
  for (const auto& v : Params()) s.set(firstIndex++, v);
  return firstIndex;
}

// Same shape as SqlCondition, but each value is written out through literalText instead of a
// placeholder.
std::string TDBFilter::Text() const {
  std::string out;
  for (const auto& t : terms_) {
    if (!out.empty()) out += " AND ";
    out += t.column + " " + opText(t.op);
    if (t.op == TFilterOp::In) {
      out += " (";
      for (size_t i = 0; i < t.values.size(); ++i) out += (i ? ", " : "") + literalText(t.values[i]);
      out += ")";
    } else if (!t.values.empty()) {
      out += " " + literalText(t.values[0]);
    }
  }
  return out;
}

}  // namespace zk::db
