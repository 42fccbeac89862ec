#pragma once
// The texts of one watermark log row as the watermark views list it: nine
// columns, filled by the record's message kind. Plain functions, so the
// views only place them.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/datetime.h"
#include "storage/db/db_records.h"

namespace zk::watermark {

inline constexpr int kACRDColumnCount = 9;
using TACRDRowTexts = std::array<std::string, kACRDColumnCount>;

// The user's date-time text of a moment (the main window's format).
using TACRDDateTimeText = std::function<std::string(DateTime dt, bool wantDate, bool wantTime)>;

// The time a time-stamp mark names: 2006-01-01 00:00:00 plus (refTime -
// offset) seconds, counted in 64-bit milliseconds.
DateTime ACRDTimeStampUtc(uint64_t refTime, int32_t offset);

// The row of a record; column 0 carries the reception time, with its date
// only when withDate (the tab; the mini window shows the time alone).
TACRDRowTexts ACRDRowTexts(const db::TACRDLOGRecord& r, bool withDate, const TACRDDateTimeText& dateTime);

// One column of the grids: its title and width in the tab and in the mini window.
struct TACRDColumn {
  const char* tabTitle;
  int tabWidth;
  const char* miniTitle;
  int miniWidth;
  bool values;  // times, frequencies and seconds: never cut to fit
};
extern const std::array<TACRDColumn, kACRDColumnCount> kACRDColumns;

}  // namespace zk::watermark
