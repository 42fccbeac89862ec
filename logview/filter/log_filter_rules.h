#pragma once
// What the log viewer decides about its filters without a widget: the
// condition a filter's picks make, which list each field reads and how a
// list is ordered and worded, the change kinds the data-change page can
// hide and the columns shown at start.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/db/db_filter.h"
#include "storage/db/db_records.h"
#include "storage/db/db_types.h"

namespace zk::logview {

class TDataSetFilter;

// The comparison a field's rule text names ("=", "<>", "<", "<=", ">",
// ">="); throws db::DbError for any other.
db::TFilterOp RuleOp(std::string_view rule);

// The condition of a filter on table, fields in list order: a picked field
// adds (column, rule, the pick's Value in the column's kind); a field
// without a control adds its fixed term (column, rule, EmptyValue); then one
// DCID <> code term per excluded code. Values are bound, never written into
// SQL. Throws db::DbError for a value that does not read as the column's kind.
db::TDBFilter ComposeFilter(std::string_view table, const TDataSetFilter& filter,
                            const std::vector<int>& excludedCodes = {});

// The list id whose distinct values fill a page's lists, by dataset id
// (0 for an unknown dataset).
int ValueListOf(int dataSetId);

// How one field's list is read (ReadListDistinct's arguments).
struct TValueListQuery {
  std::string resultField;
  std::string displayField;
  db::TFieldType resultTransform = db::TFieldType::ftString;
  db::TFieldType displayTransform = db::TFieldType::ftString;
};
TValueListQuery ValueListQuery(std::string_view fieldName, std::string_view rule);

// Orders and words a field's list for showing. Day lists keep the date
// order they come in; frequencies and campaign types go by number, names
// by exact text (each after Flag). Frequency 0 is dropped, 1 reads "MPX
// Mode", any other n kHz n / 1000 with two decimals; campaign types read
// "None", "Frequency", "PI" or their number.
void ShapeValueList(std::string_view fieldName, std::vector<std::shared_ptr<db::TValueObject>>& list,
                    const std::string& decimalSeparator = ".");

// A change kind the data-change page can hide, and the code it stands for.
struct TChangeKind {
  const char* name;
  int code;
};
inline constexpr std::array<TChangeKind, 12> kChangeKinds{{{"PI", 4098},
                                                           {"PTY", 4100},
                                                           {"MS", 4102},
                                                           {"TP", 4099},
                                                           {"TA", 4101},
                                                           {"DI", 4103},
                                                           {"PS", 4109},
                                                           {"RTA", 4117},
                                                           {"RTB", 4118},
                                                           {"AF", 4112},
                                                           {"CT", 4126},
                                                           {"FREQ", 257}}};
// The system page's own change code.
inline constexpr int kSystemEventCode = 256;

// A log grid's columns in their order: the campaign log leads with the
// time and the campaign type, the others as the log lists them.
std::vector<std::string> GridColumns(int dataSetId);
// The title of a grid column: the field's own label (its name when it has
// none), but "Freq" for the summary's frequency, whose grid is titled
// shorter than the dataset.
std::string GridColumnTitle(int dataSetId, const std::string& field, const std::string& label);

// The RDS summary columns shown at start.
bool SummaryColumnShownAtStart(std::string_view column);

}  // namespace zk::logview
