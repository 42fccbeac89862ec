/*
 * The watermark log table's columns, and the cell texts of one log row: the row's message id
 * chooses which cells it fills, and a time-stamp row also gets its reference time turned into a
 * UTC date counted from a fixed epoch.
 */
#include "watermark/acrd_rows.h"

#include "core/delphi_format.h"

namespace zk::watermark {

const std::array<TACRDColumn, kACRDColumnCount> kACRDColumns = {{
    {"Date/Time", 130, "Time", 60, true},
    {"Frequency", 60, "Frequency", 60, true},
    {"Status", 200, "Status", 60, false},
    {"Content ID", 120, "Content ID", 60, false},
    {"Technology", 100, "Technology", 100, false},
    {"TimeStamp", 90, "TimeStamp", 90, true},
    {"Ref Time", 90, "Ref Time", 90, true},
    {"Offset", 50, "Offset", 50, true},
    {"TimeStamp UTC", 130, "TimeStamp UTC", 130, true},
}};

DateTime ACRDTimeStampUtc(uint64_t refTime, int32_t offset) {
  static const int64_t kMarkEpochMs = DateTimeToLinearMs(EncodeDateTime(2006, 1, 1));
  // The reference time wraps as the 64-bit count it is.
  const int64_t seconds = static_cast<int64_t>(refTime - static_cast<uint64_t>(static_cast<int64_t>(offset)));
  return LinearMsToDateTime(kMarkEpochMs + seconds * 1000);
}

TACRDRowTexts ACRDRowTexts(const db::TACRDLOGRecord& r, bool withDate, const TACRDDateTimeText& dateTime) {
  TACRDRowTexts t;
  // With no formatter, the time cell stays empty, and so does the UTC cell of id 2.
  if (dateTime) t[0] = dateTime(r.DTC, withDate, true);
  // A value of 1 marks the MPX input; any other is kHz, so 98500 shows as "98.50 MHz".
  t[1] = r.FREQ == 1 ? std::string("MPX Mode") : DelphiFormat("%.2f MHz", {double(r.FREQ) / 1000.0});
  switch (r.MessageID) {
    case 1:
      t[2] = r.Status;
      t[3] = r.CID;
      t[4] = r.Tech;
      break;
    case 2:
      t[2] = r.Status;
      t[5] = DelphiFormat("%.2f s", {r.TimeStamp});
      t[6] = DelphiFormat("%d s", {static_cast<int64_t>(r.RefTime)});
      t[7] = DelphiFormat("%d s", {int64_t{r.Offset}});
      if (dateTime) t[8] = dateTime(ACRDTimeStampUtc(r.RefTime, r.Offset), true, true);
      break;
    case 3:
    case 4:
      t[2] = r.Status;
      t[4] = r.Tech;
      break;
    case 5:
    case -1:
      t[2] = r.Status;
      break;
    // Any other id fills only the time and frequency cells.
    default:
      break;
  }
  return t;
}

}  // namespace zk::watermark
