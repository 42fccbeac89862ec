#pragma once
// The calculated text columns of the six logs: how a stored row turns into
// what the log viewer's grids show and the CSV exports write. Everything
// here is a pure function of a row, the RDS display mode, the user's
// date-time formatter and number notation, so it is tested without a
// database; InstallLogFields plugs the columns into a TLogDataSet.
#include <cstdint>
#include <functional>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/locale_format.h"
#include "data/rds/rds_collector.h"
#include "storage/db/db_types.h"
#include "storage/db/fb_client.h"
#include "storage/db/log_dataset.h"

namespace zk::db {

// What a calculated column reads beside its row.
struct TLogFieldContext {
  rds::TRDSMode mode = rds::TRDSMode::modeUndefined;
  TOnDateTimeFormat dateTimeFormat;  // date-time columns are its text
  NumberLocale locale;
};

// A row's stored values by column name (upper case). A missing or NULL
// column reads as 0 / empty.
class TLogFieldRow {
 public:
  virtual ~TLogFieldRow() = default;
  virtual const fb::Value* Get(std::string_view column) const = 0;

  int64_t Int(std::string_view column) const;
  double Double(std::string_view column) const;
  const fb::Blob& Bytes(std::string_view column) const;
};

// A row given as a name -> value map.
class TLogFieldMapRow : public TLogFieldRow {
 public:
  TLogFieldMapRow() = default;
  TLogFieldMapRow(std::initializer_list<std::pair<const std::string, fb::Value>> values) {
    for (const auto& [k, v] : values) Set(k, v);
  }
  void Set(const std::string& column, fb::Value v);
  const fb::Value* Get(std::string_view column) const override;

 private:
  std::map<std::string, fb::Value, std::less<>> values_;
};

// One calculated column: name, display label, text width in characters
// (0 for the floating-point columns) and kind.
struct TLogCalcColumn {
  std::string name;
  std::string label;
  int width = 0;
  TLogFieldKind kind = TLogFieldKind::Text;
};

// The calculated columns of a dataset (ids 1-6; empty for others).
const std::vector<TLogCalcColumn>& LogCalcColumns(int dataSetId);
// The columns the grids show and the exports write, in their order; every
// other column is hidden.
const std::vector<std::string>& LogVisibleColumns(int dataSetId);
// A column's display label under a mode: the summary's PI column reads
// "CALL" in RBDS mode. Empty for a column the dataset does not have.
std::string LogColumnLabel(int dataSetId, std::string_view column, rds::TRDSMode mode);

// The text of a calculated column for a row; empty for an unknown column.
// A floating-point column gives its value with three decimals.
std::string LogFieldText(int dataSetId, std::string_view column, const TLogFieldRow& row,
                         const TLogFieldContext& ctx);

// Shared pieces, also used by the exports.
std::string LogFreqText(int64_t freqKHz, const NumberLocale& locale);  // "MPX" or "98.50"
// The name of a campaign log event code ("Task", "Band Scan", ...); empty for
// a code that has none.
std::string CampaignLogCodeText(int64_t clid);
double LogFreqValue(int64_t freqKHz);                                  // MHz
std::string LogPTYText(rds::TRDSMode mode, int64_t pty);
std::string LogDIText(const std::array<int, 4>& di);
std::string LogRDSDateText(uint32_t mjd);
std::string LogRDSTimeText(uint32_t hms);
std::string LogAFText(const fb::Blob& afList, const NumberLocale& locale);

// Adds the calculated columns of its id to ds, sets the visible columns and
// their order, and refreshes the mode-dependent labels at every Open from
// ds.Tag. dateTimeFormat is asked at each use, so a formatter installed later
// takes effect.
void InstallLogFields(TLogDataSet& ds, std::function<TOnDateTimeFormat()> dateTimeFormat, NumberLocale locale);

}  // namespace zk::db
