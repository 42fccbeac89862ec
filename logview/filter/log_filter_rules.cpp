/*
 * Turns a dataset filter's rule texts and picked values into a typed database condition, and
 * supplies the fixed choices the log viewer's lists and grids use: which value list a dataset
 * reads, how a field's list is queried, ordered and worded, which columns a grid shows, and their
 * titles. ComposeFilter is the path through the unnamed helpers: each field's rule goes through
 * RuleOp, its column's kind comes from the schema through kindOf, and typed converts the text to
 * that kind. A failure at any step throws db::DbError, so no partial filter is returned. The other
 * functions are stateless lookups.
 */
#include "logview/filter/log_filter_rules.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "logview/filter/dataset_filter.h"
#include "storage/db/db_error.h"
#include "storage/db/db_schema.h"
#include "storage/db/log_fields.h"

namespace zk::logview {

namespace {

// Compares names ignoring letter case; texts of different length never match, because the
// four-iterator std::equal checks both ends. The cast to unsigned char keeps std::toupper defined
// for bytes above 127.
bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper((unsigned char)x) == std::toupper((unsigned char)y);
  });
}

// The first column whose name matches case-insensitively wins. An unknown table and an unknown
// column both throw, so a filter never names a column the schema lacks.
db::ColumnKind kindOf(std::string_view table, std::string_view column) {
  const db::TableDef* t = db::FindSchemaTable(table);
  if (t)
    for (const db::ColumnDef& c : db::TableColumns(*t))
      if (sameName(c.name, column)) return c.kind;
  throw db::DbError("the log " + std::string(table) + " has no column " + std::string(column));
}

// Integer kinds must be read whole: "12" gives 12, while "", " 12", "12a" or a number beyond int64
// throws. Real kinds go through std::stod, whose own exceptions and any trailing text ("1.5x") end
// in the same DbError. Every other kind passes the text through unchanged.
db::fb::Value typed(std::string_view table, std::string_view column, const std::string& text) {
  switch (kindOf(table, column)) {
    case db::ColumnKind::Integer:
    case db::ColumnKind::BigInt: {
      int64_t v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc() || end != text.data() + text.size())
        throw db::DbError("filter value \"" + text + "\" is not a whole number for " + std::string(column));
      return v;
    }
    case db::ColumnKind::Double:
    case db::ColumnKind::Float: {
      try {
        size_t used = 0;
        const double v = std::stod(text, &used);
        if (used == text.size()) return v;
      } catch (const std::exception&) {
      }
      throw db::DbError("filter value \"" + text + "\" is not a number for " + std::string(column));
    }
    default:
      return text;
  }
}

// Parse failures are ignored: an empty or non-numeric Value gives 0, and "12abc" gives 12. The
// "FREQ" list therefore drops such entries as frequency 0.
int64_t numberOf(const db::TValueObject& o) {
  int64_t v = 0;
  std::from_chars(o.Value.data(), o.Value.data() + o.Value.size(), v);
  return v;
}

}  // namespace

// Only these exact texts are accepted, with no trimming, so " =" throws.
db::TFilterOp RuleOp(std::string_view rule) {
  if (rule == "=") return db::TFilterOp::Equal;
  if (rule == "<>") return db::TFilterOp::NotEqual;
  if (rule == "<") return db::TFilterOp::Less;
  if (rule == "<=") return db::TFilterOp::LessEqual;
  if (rule == ">") return db::TFilterOp::Greater;
  if (rule == ">=") return db::TFilterOp::GreaterEqual;
  throw db::DbError("unknown filter rule \"" + std::string(rule) + "\"");
}

db::TDBFilter ComposeFilter(std::string_view table, const TDataSetFilter& filter,
                            const std::vector<int>& excludedCodes) {
  db::TDBFilter out(table);
  for (int i = 0; i < filter.FieldCount(); ++i) {
    const TFilterField& f = *filter.Field(i);
    if (f.Control()) {
      // With nothing picked, the field is skipped before typed runs, so an unused list adds no
      // term and cannot throw.
      if (f.Selection().empty()) continue;
      out.Add(f.FieldName, RuleOp(f.Rule), typed(table, f.FieldName, f.Value()));
    } else {
      out.Add(f.FieldName, RuleOp(f.Rule), typed(table, f.FieldName, f.EmptyValue));
    }
  }
  // These terms bypass kindOf and are bound as int64 without a schema check. For example, codes
  // {4098, 257} add DCID <> 4098 and then DCID <> 257.
  for (int code : excludedCodes) out.Add("DCID", db::TFilterOp::NotEqual, int64_t(code));
  return out;
}

int ValueListOf(int dataSetId) {
  switch (dataSetId) {
    case db::DATASET_RDSRAWLOG:
      return db::LIST_RDSRAWLOG;
    case db::DATASET_RDSSUMMARYLOG:
      return db::LIST_RDSSUMMARYLOG;
    case db::DATASET_SYSTEMEVENTS:
    case db::DATASET_CHANGES:
      return db::LIST_CHANGES;
    case db::DATASET_CAMPAIGNLOG:
      return db::LIST_CAMPAIGNLOG;
    case db::DATASET_ACRDLOG:
      return db::LIST_ACRDLOG;
    default:
      return 0;
  }
}

// For "DTM", the rule chooses the display field: "<=" reads DTTO, any other rule reads DTFROM.
// CNAME and CIDENT read both fields as text. Every other field keeps its own name and reads its
// display field as an integer.
TValueListQuery ValueListQuery(std::string_view fieldName, std::string_view rule) {
  using db::TFieldType;
  const std::string name(fieldName);
  if (fieldName == "DTM")
    return {"DTM", rule == "<=" ? "DTTO" : "DTFROM", TFieldType::ftString, TFieldType::ftInteger};
  if (fieldName == "CNAME" || fieldName == "CIDENT")
    return {name, name, TFieldType::ftString, TFieldType::ftString};
  return {name, name, TFieldType::ftString, TFieldType::ftInteger};
}

void ShapeValueList(std::string_view fieldName, std::vector<std::shared_ptr<db::TValueObject>>& list,
                    const std::string& decimalSeparator) {
  const bool numeric = fieldName == "FREQ" || fieldName == "CTYPE";
  // Day lists are not sorted, so they keep the order they arrive in.
  if (fieldName != "DTM")
    std::stable_sort(list.begin(), list.end(), [numeric](const auto& a, const auto& b) {
      if (a->Flag != b->Flag) return a->Flag < b->Flag;
      if (numeric) return numberOf(*a) < numberOf(*b);
      return a->DisplayValue < b->DisplayValue;
    });
  if (fieldName == "FREQ") {
    // Removal happens after sorting, so it does not disturb the order of the remaining entries.
    std::erase_if(list, [](const auto& o) { return numberOf(*o) == 0; });
    for (auto& o : list) {
      const int64_t khz = numberOf(*o);
      if (khz == 1) {
        o->DisplayValue = "MPX Mode";
        continue;
      }
      char buf[32];
      // For example, 98500 kHz prints "98.50", and with separator "," it shows "98,50".
      std::snprintf(buf, sizeof buf, "%.2f", double(khz) / 1000.0);
      std::string s(buf);
      if (const size_t dot = s.find('.'); dot != std::string::npos) s.replace(dot, 1, decimalSeparator);
      o->DisplayValue = s;
    }
  } else if (fieldName == "CTYPE") {
    static constexpr const char* kNames[] = {"None", "Frequency", "PI"};
    for (auto& o : list) {
      const int64_t t = numberOf(*o);
      // A value outside 0..2 shows its number, so 7 reads "7" and -1 reads "-1".
      o->DisplayValue = t >= 0 && t <= 2 ? kNames[t] : std::to_string(t);
    }
  }
}

// The campaign log has a fixed list of nine columns; every other dataset asks the schema for its
// visible columns.
std::vector<std::string> GridColumns(int dataSetId) {
  if (dataSetId == db::DATASET_CAMPAIGNLOG)
    return {"cDTM", "cCTYPE", "CNAME", "CIDENT", "TNAME", "cTFREQ", "cTSWTYPE", "cTSWFROM", "cCLID"};
  return db::LogVisibleColumns(dataSetId);
}

// The field name is matched ignoring case, so "CFREQS" also gets "Freq".
std::string GridColumnTitle(int dataSetId, const std::string& field, const std::string& label) {
  if (dataSetId == db::DATASET_RDSSUMMARYLOG && sameName(field, "cFREQS")) return "Freq";
  return label.empty() ? field : label;
}

// Matches the column name against the seven names ignoring case.
bool SummaryColumnShownAtStart(std::string_view column) {
  static constexpr std::string_view kShown[] = {"cDTM", "cFREQS", "cPI", "cPTY", "PS", "RTA", "cAF"};
  return std::any_of(std::begin(kShown), std::end(kShown),
                     [&](std::string_view c) { return sameName(c, column); });
}

}  // namespace zk::logview
