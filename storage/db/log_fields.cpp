/*
 * Turns the stored columns of the six log datasets into the text of their calculated fields for
 * the viewer and exports. columnsOf holds each dataset's calculated columns and default visible
 * list. InstallLogFields adds them to a TLogDataSet as closures that wrap the row in DataSetRow
 * and call LogFieldText. LogFieldText first handles the shared date and frequency columns, then
 * hands the row to one per-dataset formatter. Each formatter reads columns by name through
 * TLogFieldRow, whose Int, Double and Bytes return zero or an empty blob for an absent or mistyped
 * column, so a missing column gives blank or default text rather than an error.
 */
#include "storage/db/log_fields.h"

#include <cctype>
#include <cstdio>

#include "core/datetime.h"
#include "core/endian.h"
#include "core/utf16.h"
#include "data/rds/rds_af.h"
#include "data/rds/rds_group_input.h"
#include "data/rds/rds_names.h"
#include "data/rds/rds_text.h"
#include "storage/db/db_blob.h"
#include "core/text_format.h"

namespace zk::db {

using rds::TRDSDataCollector;
using rds::TRDSMode;

namespace {

// A shared empty blob, so that Bytes can return a reference even when the column is absent or
// holds no blob.
const fb::Blob kNoBytes;

bool same(std::string_view a, std::string_view b) { return SameFieldName(a, b); }

// Indexes outside the int range are turned away here, before the narrowing cast could wrap them
// into a valid-looking index.
std::string idx(const std::vector<std::string>& table, int64_t i) {
  if (i < INT32_MIN || i > INT32_MAX) return {};
  return TRDSDataCollector::Idx2Str(table, int(i));
}

const std::vector<std::string> kCampaignTypes = {"None", "Frequency", "PI"};
const std::vector<std::string> kSwitchTypes = {"None", "Band Scan", "AF", "PI Lost", "RF Low"};

std::string clidText(int64_t clid) {
  switch (clid) {
    case 1: return "Task";
    case 2: return "Band Scan";
    case 3: return "Analyze Peak";
    case 4: return "Analyze AF";
    case 5: return "GPS Fix Lost";
    case 6: return "Freq not found";
    case 7: return "Switch From BandScan";
    case 8: return "Switch From AF";
    case 9: return "PI Lost";
    case 10: return "RF Low";
    case 100: return "Manual Stop";
    case 101: return "Auto Stop";
    case 102: return "Unexpected Stop";
    case 103: return "Resume from Unexpected Stop";
    case -1: return "Info";
    default: return {};
  }
}

using K = TLogFieldKind;

// The calculated columns one dataset adds, and the names it shows by default. The visible list may
// name stored columns such as PS or CNAME as well as calculated ones.
struct DataSetColumns {
  std::vector<TLogCalcColumn> calc;
  std::vector<std::string> visible;
};

const DataSetColumns& columnsOf(int id) {
  static const DataSetColumns kNone;
  // The entries are indexed by id - 1, so their order must follow the dataset ids. Adding a
  // dataset means adding an entry here and widening the range check below.
  static const DataSetColumns sets[] = {
      {{{"cDTM", "Date/Time", 255, K::Text},
        {"cFREQS", "Freq[MHz]", 7, K::Text},
        {"cFREQ", "Freq[MHz]", 0, K::Double},
        {"cGROUP", "Group", 6, K::Text},
        {"cBLOCK0", "BLOCK 0", 4, K::Text},
        {"cBLOCK1", "BLOCK 1", 4, K::Text},
        {"cBLOCK2", "BLOCK 2", 4, K::Text},
        {"cBLOCK3", "BLOCK 3", 4, K::Text},
        {"cERR", "Errors", 32, K::Text}},
       {"cDTM", "cFREQS", "cGROUP", "cBLOCK0", "cBLOCK1", "cBLOCK2", "cBLOCK3", "cERR"}},
      {{{"cDTM", "Date/Time", 255, K::Text}, {"cEVENT", "Event", 255, K::Text}}, {"cDTM", "cEVENT"}},
      {{{"cDTM", "Date/Time", 255, K::Text},
        {"cFREQS", "Freq[MHz]", 6, K::Text},
        {"cFREQ", "Freq[MHz]", 0, K::Double},
        {"cPI", "PI", 10, K::Text},
        {"cTA", "TA", 3, K::Text},
        {"cTP", "TP", 3, K::Text},
        {"cMS", "MS", 6, K::Text},
        {"cPTY", "PTY", 32, K::Text},
        {"cDI", "DI", 255, K::Text},
        {"cAF", "AF", 255, K::Text},
        {"cCTD", "RDS Date", 40, K::Text},
        {"cCTT", "RDS Time", 20, K::Text}},
       {"cDTM", "cFREQS", "cPI", "cTA", "cTP", "cMS", "cPTY", "cDI", "PS", "RTA", "RTB", "cAF", "cCTD", "cCTT"}},
      {{{"cDTM", "Date/Time", 255, K::Text},
        {"cEVENT", "What", 255, K::Text},
        {"cCHANGE", "Changed to", 255, K::Text}},
       {"cDTM", "cEVENT", "cCHANGE"}},
      {{{"cDTM", "Date/Time", 255, K::Text},
        {"cCTYPE", "Campaign Type", 32, K::Text},
        {"cTFREQ", "Freq[MHz]/PI/CALL", 20, K::Text},
        {"cTSWTYPE", "Switch Type", 32, K::Text},
        {"cTSWFROM", "Switch From", 32, K::Text},
        {"cCLID", "Data Type", 64, K::Text}},
       {"CNAME", "CIDENT", "TNAME", "cDTM", "cCTYPE", "cTFREQ", "cTSWTYPE", "cTSWFROM", "cCLID"}},
      {{{"cDTM", "Date/Time", 255, K::Text},
        {"cFREQ", "Freq[MHz]", 0, K::Double},
        {"cFREQS", "Freq[MHz]", 7, K::Text},
        {"cTS", "TimeStamp", 255, K::Text},
        {"cREFTIME", "Ref Time", 255, K::Text},
        {"cTMOFFSET", "Offset", 255, K::Text},
        {"cUTC", "TimeStamp UTC", 255, K::Text}},
       {"cDTM", "cFREQS", "STATUS", "CID", "TECH", "cTS", "cREFTIME", "cTMOFFSET", "cUTC"}},
  };
  // Unknown ids get an empty set, so callers see no calculated columns and no visible list instead
  // of reading past the array.
  if (id < DATASET_RDSRAWLOG || id > DATASET_ACRDLOG) return kNone;
  return sets[id - 1];
}

std::string dateTimeText(DateTime dt, const TLogFieldContext& ctx) {
  std::string s;
  // With no formatter installed, the date text stays empty.
  if (ctx.dateTimeFormat) ctx.dateTimeFormat(dt, true, true, false, s);
  return s;
}

std::string dtmText(const TLogFieldRow& row, const TLogFieldContext& ctx) {
  return dateTimeText(DB2DT(row.Int("DTM")), ctx);
}

// The value as "%.2f" in the user's notation, plus a suffix.
std::string mhz(int64_t kHz, const NumberLocale& locale, const char* suffix = "") {
  return formatFixed(double(kHz) / 1000.0, 2, locale) + suffix;
}

std::string intSuffix(int64_t v, const char* suffix) { return std::to_string(v) + suffix; }

// The first 32-bit little-endian value of a payload, or false when it is
// shorter.
bool payloadInt(const fb::Blob& b, int32_t& v, size_t at = 0) {
  if (b.size() < at + 4) return false;
  v = readLE<int32_t>(b.data() + at);
  return true;
}

// The raw log keeps the four RDS blocks in DATAB. cGROUP, cBLOCKn and cERR are all derived from
// those blocks.
std::string rawText(std::string_view col, const TLogFieldRow& row, const TLogFieldContext& ctx) {
  const fb::Blob& d = row.Bytes("DATAB");
  // A record too short to hold the blocks shows nothing rather than guesses.
  const auto stored = rds::RawGroupBlocks(d);
  if (!stored) return {};
  const auto& blocks = *stored;
  // All four blocks zero means no RDS was received. The group then reads "No RDS" and every other
  // block column is blank.
  const bool noRDS = (blocks[0] | blocks[1] | blocks[2] | blocks[3]) == 0;
  if (same(col, "cGROUP")) {
    if (noRDS) return "No RDS";
    char buf[8];
    // The group type is the top four bits of block 1, and bit 0x0800 selects version B. Example:
    // block 1 = 0x2800 gives type 2, version B, shown as " 2B".
    std::snprintf(buf, sizeof buf, "%2d%s", blocks[1] >> 12, (blocks[1] & 0x0800) ? "B" : "A");
    return buf;
  }
  if (noRDS) return {};
  for (int i = 0; i < 4; ++i)
    if (same(col, "cBLOCK" + std::to_string(i))) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%04X", blocks[i]);
      return buf;
    }
  if (same(col, "cERR")) {
    // Byte 7 holds four 2-bit error codes. A code of 3 anywhere means "Fatal", and any other
    // nonzero code means "Fixed". Example: 0x0C has 3 in bits 2–3, so it is Fatal. 0x05 has only
    // 1s, so it is Fixed.
    const uint8_t e = d[7];
    bool fatal = false;
    for (int shift = 0; shift < 8; shift += 2)
      if (((e >> shift) & 3) == 3) fatal = true;
    if (fatal) return "Fatal";
    return e ? "Fixed" : "";
  }
  (void)ctx;
  return {};
}

std::string utf16Text(const fb::Blob& b) {
  std::u16string u;
  u.reserve(b.size() / 2);
  // Reads little-endian 16-bit units. A trailing odd byte is dropped.
  for (size_t i = 0; i + 1 < b.size(); i += 2) u.push_back(char16_t(readLE<uint16_t>(b.data() + i)));
  return Utf16ToUtf8(u);
}

std::string diFromPayload(const fb::Blob& b) {
  // A DI bit whose 4-byte value is missing from the payload stays -1.
  std::array<int, 4> di{-1, -1, -1, -1};
  for (size_t i = 0; i < 4; ++i) {
    int32_t v;
    if (payloadInt(b, v, 4 * i)) di[i] = v;
  }
  return LogDIText(di);
}

// Maps a change row's DCID to the name of what changed. The PI change reads "PI" or "CALL" by
// mode, and is blank in any other mode.
std::string changeEvent(int64_t dcid, TRDSMode mode) {
  switch (dcid) {
    case 257: return "Frequency";
    case 4098: return mode == TRDSMode::modeRDS ? "PI" : mode == TRDSMode::modeRBDS ? "CALL" : "";
    case 4099: return "TP";
    case 4100: return "PTY";
    case 4101: return "TA";
    case 4102: return "MS";
    case 4103: return "DI";
    case 4109: return "PS";
    case 4112: return "AF";
    case 4117: return "RTA";
    case 4118: return "RTB";
    case 4126: return "RDS Date/Time";
    default: return {};
  }
}

// Decodes the change payload for the same DCIDs as changeEvent. A payload too short for its value
// gives empty text.
std::string changeText(int64_t dcid, const fb::Blob& p, const TLogFieldContext& ctx) {
  int32_t v = 0;
  switch (dcid) {
    case 257:
      if (!payloadInt(p, v)) return {};
      // A stored frequency of 1 stands for MPX, as in LogFreqText. Otherwise the kHz value is
      // shown in MHz, e.g. 98500 gives "98.50 MHz".
      return v == 1 ? "MPX" : mhz(v, ctx.locale, " MHz");
    case 4098: return payloadInt(p, v) ? TRDSDataCollector::PI2Str(ctx.mode, v) : "";
    case 4099:
    case 4101: return payloadInt(p, v) ? std::string(rds::OnOffName(v)) : "";
    case 4100: return payloadInt(p, v) ? LogPTYText(ctx.mode, v) : "";
    case 4102: return payloadInt(p, v) ? std::string(rds::MusicSpeechName(v)) : "";
    case 4103: return diFromPayload(p);
    case 4109:
    case 4117:
    case 4118: return p.empty() ? "" : rds::Text2Str(std::span<const uint8_t>(p));
    // A list change with no entries is the station's list becoming empty
    // (a summary row's empty AF, by contrast, may only mean none was known).
    case 4112: return p.empty() ? "No AFs" : LogAFText(p, ctx.locale);
    case 4126: {
      int32_t mjd = 0, hms = 0;
      if (!payloadInt(p, mjd, 0) || !payloadInt(p, hms, 4)) return {};
      // The payload holds two ints: the MJD at offset 0 and the packed time at offset 4.
      return LogRDSDateText(uint32_t(mjd)) + ", " + LogRDSTimeText(uint32_t(hms));
    }
    default: return {};
  }
}

std::string summaryText(std::string_view col, const TLogFieldRow& row, const TLogFieldContext& ctx) {
  if (same(col, "cPI")) return TRDSDataCollector::PI2Str(ctx.mode, row.Int("PI"));
  if (same(col, "cTP")) return std::string(rds::OnOffName(row.Int("TP")));
  if (same(col, "cTA")) return std::string(rds::OnOffName(row.Int("TA")));
  if (same(col, "cMS")) return std::string(rds::MusicSpeechName(row.Int("MS")));
  if (same(col, "cPTY")) return LogPTYText(ctx.mode, row.Int("PTY"));
  if (same(col, "cDI")) {
    std::array<int, 4> di{};
    for (int i = 0; i < 4; ++i) {
      const int64_t v = row.Int("DI" + std::to_string(i));
      // Only 0 and 1 are kept as DI bit values. Anything else becomes -1, the unknown marker.
      di[size_t(i)] = (v == 0 || v == 1) ? int(v) : -1;
    }
    return LogDIText(di);
  }
  if (same(col, "cCTD")) {
    // A zero date or time means none was received, so the column is left blank.
    const int64_t d = row.Int("CTDATE");
    return d ? LogRDSDateText(uint32_t(d)) : "";
  }
  if (same(col, "cCTT")) {
    const int64_t t = row.Int("CTTIME");
    return t ? LogRDSTimeText(uint32_t(t)) : "";
  }
  if (same(col, "cAF")) return LogAFText(row.Bytes("AF"), ctx.locale);
  return {};
}

std::string campaignText(std::string_view col, const TLogFieldRow& row, const TLogFieldContext& ctx) {
  const int64_t ctype = row.Int("CTYPE");
  if (same(col, "cCTYPE")) return idx(kCampaignTypes, ctype);
  if (same(col, "cTFREQ")) {
    const int64_t tfreq = row.Int("TFREQ");
    // The target depends on the campaign type. Type 1 targets a frequency in kHz, type 2 a PI
    // code, and other types show nothing.
    if (ctype == 1) return mhz(tfreq, ctx.locale);
    if (ctype != 2) return {};
    std::string s = TRDSDataCollector::PI2Str(ctx.mode, tfreq);
    int32_t kHz = 0;
    // For a task row whose CLDATA starts with a frequency, that frequency is appended, e.g.
    // "[98.50]".
    if (row.Int("CLID") == 1 && payloadInt(row.Bytes("CLDATA"), kHz)) s += " [" + mhz(kHz, ctx.locale) + "]";
    return s;
  }
  if (same(col, "cTSWTYPE")) return idx(kSwitchTypes, row.Int("TSWTYPE"));
  if (same(col, "cTSWFROM")) {
    const int64_t from = row.Int("TSWFROM");
    return from < 1 ? "??" : mhz(from, ctx.locale, " MHz");
  }
  if (same(col, "cCLID")) return clidText(row.Int("CLID"));
  return {};
}

std::string watermarkText(std::string_view col, const TLogFieldRow& row, const TLogFieldContext& ctx) {
  // Only rows with MESSAGEID 2 carry watermark values. Every other row shows blank columns.
  if (row.Int("MESSAGEID") != 2) return {};
  if (same(col, "cTS")) return formatFixed(row.Double("TS"), 2, ctx.locale) + " s";
  if (same(col, "cREFTIME")) return intSuffix(row.Int("REFTIME"), " s");
  if (same(col, "cTMOFFSET")) return intSuffix(row.Int("TMOFFSET"), " s");
  if (same(col, "cUTC")) {
    // Watermark times count seconds from the start of 2006.
    static const DateTime kEpoch = EncodeDateTime(2006, 1, 1);
    // UTC is REFTIME minus TMOFFSET, taken as seconds and converted to days for DateTime. Example:
    // 100000 − 400 = 99600 s, which is 1.1528 days, or 2 January 2006 03:40.
    const double seconds = double(row.Int("REFTIME") - row.Int("TMOFFSET"));
    return dateTimeText(kEpoch + seconds / 86400.0, ctx);
  }
  return {};
}

// A dataset row seen by column name, for the calculated fields.
class DataSetRow : public TLogFieldRow {
 public:
  DataSetRow(const TLogDataSet& ds, const TLogRow& row) : ds_(ds), row_(row) {}
  const fb::Value* Get(std::string_view column) const override {
    const int i = ds_.FieldIndex(column);
    // A row stores only data fields, so a name that resolves past the row's end yields null
    // instead of a value.
    if (i < 0 || size_t(i) >= row_.size()) return nullptr;
    return &row_[size_t(i)];
  }

 private:
  const TLogDataSet& ds_;
  const TLogRow& row_;
};

}  // namespace

std::string CampaignLogCodeText(int64_t clid) { return clidText(clid); }

int64_t TLogFieldRow::Int(std::string_view column) const {
  const fb::Value* v = Get(column);
  if (!v) return 0;
  if (const auto* n = std::get_if<int64_t>(v)) return *n;
  // The double is converted only when it is not NaN and lies inside the int64 range. Otherwise the
  // result is 0.
  if (const auto* d = std::get_if<double>(v)) return (*d == *d && *d > -9.2e18 && *d < 9.2e18) ? int64_t(*d) : 0;
  return 0;
}

double TLogFieldRow::Double(std::string_view column) const {
  const fb::Value* v = Get(column);
  if (!v) return 0.0;
  if (const auto* d = std::get_if<double>(v)) return *d;
  if (const auto* n = std::get_if<int64_t>(v)) return double(*n);
  return 0.0;
}

const fb::Blob& TLogFieldRow::Bytes(std::string_view column) const {
  const fb::Value* v = Get(column);
  if (!v) return kNoBytes;
  if (const auto* b = std::get_if<fb::Blob>(v)) return *b;
  return kNoBytes;
}

// Keys are upper-cased on both Set and Get, which makes lookups ignore case.
void TLogFieldMapRow::Set(const std::string& column, fb::Value v) { values_[AsciiUpper(column)] = std::move(v); }

const fb::Value* TLogFieldMapRow::Get(std::string_view column) const {
  auto it = values_.find(AsciiUpper(column));
  return it == values_.end() ? nullptr : &it->second;
}

const std::vector<TLogCalcColumn>& LogCalcColumns(int dataSetId) { return columnsOf(dataSetId).calc; }
const std::vector<std::string>& LogVisibleColumns(int dataSetId) { return columnsOf(dataSetId).visible; }

std::string LogColumnLabel(int dataSetId, std::string_view column, TRDSMode mode) {
  for (const auto& c : LogCalcColumns(dataSetId))
    if (same(c.name, column)) {
      // In RBDS mode the summary log's PI column is captioned "CALL". In every other mode and
      // dataset the table label is used.
      if (dataSetId == DATASET_RDSSUMMARYLOG && same(column, "cPI") && mode == TRDSMode::modeRBDS) return "CALL";
      return c.label;
    }
  // An unknown column gets an empty label.
  return {};
}

std::string LogFreqText(int64_t freqKHz, const NumberLocale& locale) {
  return freqKHz == 1 ? "MPX" : mhz(freqKHz, locale);
}

double LogFreqValue(int64_t freqKHz) { return double(freqKHz) / 1000.0; }

std::string LogPTYText(TRDSMode mode, int64_t pty) { return std::string(rds::PTYName(mode, pty)); }

std::string LogDIText(const std::array<int, 4>& di) {
  std::string s = "(" + TRDSDataCollector::DI2Num(di) + ") ";
  for (int bit = 0; bit < 4; ++bit) s += (bit ? ", " : "") + TRDSDataCollector::DI2Str(di, bit, "??");
  return s;
}

std::string LogRDSDateText(uint32_t mjd) {
  const rds::TRDSDate d = TRDSDataCollector::RDSDate(mjd);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2d %s %.4d, %s, week %.2d", d.Day, std::string(rds::MonthName(d.Month - 1)).c_str(),
                d.Year, std::string(rds::WeekDayName(d.WeekDay - 1)).c_str(), d.WeekNumber);
  return buf;
}

std::string LogRDSTimeText(uint32_t hms) {
  const rds::TRDSTime t = TRDSDataCollector::RDSTime(hms);
  char buf[40];
  // The offset counts half-hours. Example: offset 3 with the sign clear gives "+01:30".
  std::snprintf(buf, sizeof buf, "%.2d:%.2d %s%.2d:%.2d", t.Hour, t.Minute, t.Sign ? "-" : "+", t.Offset / 2,
                (t.Offset % 2) * 30);
  return buf;
}

std::string LogAFText(const fb::Blob& afList, const NumberLocale& locale) {
  // An empty blob means no list was stored and gives empty text. A list that decodes to no AFs
  // reads "No AFs".
  if (afList.empty()) return {};
  const std::span<const uint8_t> p(afList);
  rds::TAFListInfo info;
  rds::AF2Info(p, info);
  if (info.AFS.empty()) return "No AFs";
  std::string s = std::to_string(info.AFS.size());
  s += info.Method == rds::TAFMethod::afmA ? "A" : info.Method == rds::TAFMethod::afmB ? "B" : "??";
  const std::string tune = rds::AFCodeToText(info.Tune.Freq, locale);
  if (!tune.empty()) s += " " + tune;
  for (const auto& item : rds::AF2StrArray(p, locale)) s += ", " + item;
  return s;
}

std::string LogFieldText(int dataSetId, std::string_view col, const TLogFieldRow& row, const TLogFieldContext& ctx) {
  // Unknown dataset ids have no calculated columns, so cDTM stays empty for them as well.
  if (same(col, "cDTM")) return columnsOf(dataSetId).calc.empty() ? "" : dtmText(row, ctx);
  // Only these three datasets share the FREQ-based columns. cFREQS gives two decimals, with 1
  // shown as MPX, while cFREQ gives three decimals.
  const bool hasFreq = dataSetId == DATASET_RDSRAWLOG || dataSetId == DATASET_RDSSUMMARYLOG ||
                       dataSetId == DATASET_ACRDLOG;
  if (hasFreq && same(col, "cFREQS")) return LogFreqText(row.Int("FREQ"), ctx.locale);
  if (hasFreq && same(col, "cFREQ")) return formatFixed(LogFreqValue(row.Int("FREQ")), 3, ctx.locale);
  switch (dataSetId) {
    case DATASET_RDSRAWLOG: return rawText(col, row, ctx);
    case DATASET_SYSTEMEVENTS: return same(col, "cEVENT") ? utf16Text(row.Bytes("DCDATA")) : "";
    case DATASET_RDSSUMMARYLOG: return summaryText(col, row, ctx);
    case DATASET_CHANGES:
      if (same(col, "cEVENT")) return changeEvent(row.Int("DCID"), ctx.mode);
      if (same(col, "cCHANGE")) return changeText(row.Int("DCID"), row.Bytes("DCDATA"), ctx);
      return {};
    case DATASET_CAMPAIGNLOG: return campaignText(col, row, ctx);
    case DATASET_ACRDLOG: return watermarkText(col, row, ctx);
    default: return {};
  }
}

void InstallLogFields(TLogDataSet& ds, std::function<TOnDateTimeFormat()> dateTimeFormat, NumberLocale locale) {
  const int id = ds.DataSetID();
  for (const auto& c : LogCalcColumns(id)) {
    // Skipping installed names keeps a second call from adding duplicate fields.
    if (ds.FieldIndex(c.name) >= 0) continue;  // installed already
    TLogField f;
    f.name = c.name;
    f.label = c.label;
    f.kind = c.kind;
    f.width = c.width;
    const std::string name = c.name;
    // The closure captures the name by value and calls dateTimeFormat on each evaluation, so later
    // changes to the date format show up in the text.
    ds.AddCalculatedField(f, [id, name, dateTimeFormat, locale](const TLogDataSet& d, const TLogRow& r) {
      TLogFieldContext ctx;
      // A Tag outside 0–2 is treated as mode 0.
      ctx.mode = TRDSMode(d.Tag >= 0 && d.Tag <= 2 ? d.Tag : 0);
      if (dateTimeFormat) ctx.dateTimeFormat = dateTimeFormat();
      ctx.locale = locale;
      return LogFieldText(id, name, DataSetRow(d, r), ctx);
    });
  }
  ds.SetVisibleFields(LogVisibleColumns(id));
  // Labels are recomputed at every Open, so a Tag changed between opens switches the PI caption
  // between PI and CALL.
  ds.SetBeforeOpen([id](TLogDataSet& d) {
    const TRDSMode mode = TRDSMode(d.Tag >= 0 && d.Tag <= 2 ? d.Tag : 0);
    for (const auto& c : LogCalcColumns(id)) {
      const int i = d.FieldIndex(c.name);
      if (i >= 0) d.SetFieldLabel(size_t(i), LogColumnLabel(id, c.name, mode));
    }
  });
}

}  // namespace zk::db
