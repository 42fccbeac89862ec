/*
 * Writes campaign-log records as CSV text, both for the dataset export and for converted log
 * files. Each row holds the caller's columns, then five record cells (observe time, level
 * threshold, buffering, latitude, longitude), then a 26-cell block from the decoded blob that
 * matches CampaignCsvTitles column for column. Snapshot records fill the signal and RDS cells.
 * Band scan, frequency list and setup records put one text in Specific Data and leave the other
 * cells empty.
 */
#include "logview/export/campaign_csv.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "campaigns/campaign_log.h"
#include "core/cp1252.h"
#include "core/text_format.h"
#include "data/gps/gps_message.h"
#include "data/rds/rds_af.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_names.h"
#include "data/settings/config_data.h"
#include "logview/drive/point_texts.h"
#include "logview/drive/populate_campaign.h"
#include "storage/db/db_error.h"
#include "storage/db/log_dataset.h"
#include "storage/db/log_fields.h"
#include "storage/files/log_export_handlers.h"

namespace zk::logview {

using campaigns::TCampaignBlobKind;
using campaigns::TFreqInfo;
using rds::TRDSDataCollector;

namespace {

// The 26 cells after Lon: 3 position extras, Specific Data, 9 signal cells and 13 RDS cells.
constexpr int kBlockCells = 26;
constexpr int kRDSCells = 13;
constexpr const char* kPeakLegend = "(PI/CALL/Level[dBµV]/Freq[MHz])";

struct TUnit {
  const char* text;
  double factor;
};
// A factor of 1 keeps the value as stored; percent multiplies by 4/3, so 60 shows as 80.0.
TUnit deviationUnit(TMPXUnit u) {
  return u == TMPXUnit::mpxuPERC ? TUnit{"%", 4.0 / 3.0} : TUnit{"kHz", 1.0};
}

std::string fixed(double v, int decimals, const NumberLocale& loc) { return formatFixed(v, decimals, loc); }
// Empty for a value that was never measured.
std::string fixedOrEmpty(double v, int decimals, const NumberLocale& loc) {
  return std::isnan(v) ? std::string() : formatFixed(v, decimals, loc);
}

// Any value other than 0 or 1 gives an empty cell.
std::string offOn(int32_t v) { return v == 0 ? "OFF" : v == 1 ? "ON" : ""; }

void empties(std::vector<TCsvCell>& cells, int n) { cells.insert(cells.end(), size_t(n), TCsvCell{}); }

// "from 87.50 to 108.00 @ step 0.10 (fast)"
std::string bandScanText(const campaigns::TCampaignBlob& b, const NumberLocale& loc) {
  std::string s;
  if (!b.Scan.empty()) {
    const auto& first = b.Scan.front();
    const auto& last = b.Scan.back();
    // The step is the gap between the last two points in MHz: X values 107900 and 108000 give
    // 0.10. A single point gives a step of 0.00.
    const double step = b.Scan.size() > 1 ? (last.X - b.Scan[b.Scan.size() - 2].X) / 1000.0 : 0.0;
    s = "from " + fixed(first.X / 1000.0, 2, loc) + " to " + fixed(last.X / 1000.0, 2, loc) + " @ step " +
        fixed(step, 2, loc);
  }
  // The fast flag is appended even when the scan is empty, giving " (fast)" alone.
  if (b.BandScanFast == 1) s += " (fast)";
  return s;
}

std::string freqListText(const std::vector<TFreqInfo>& freqs, const NumberLocale& loc) {
  // The legend always comes first, so an empty list still writes it. Each entry shows the PI in
  // both its RDS and RBDS forms.
  std::string s = kPeakLegend;
  for (const TFreqInfo& f : freqs)
    s += "(" + TRDSDataCollector::PI2Str(TRDSMode::modeRDS, f.PI) + "/" +
         TRDSDataCollector::PI2Str(TRDSMode::modeRBDS, f.PI) + "/" + fixed(f.RF, 1, loc) + "/" +
         fixed(double(f.Freq) / 1000.0, 2, loc) + ")";
  return s;
}

std::string hex(uint64_t v, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s(size_t(digits), '0');
  // Digits are filled from the right, and the loop stops when v runs out, leaving the leading
  // zeros: hex(0x1A, 4) is "001A". Bits beyond the given digit count are dropped.
  for (int i = digits - 1; i >= 0 && v; --i, v >>= 4) s[size_t(i)] = kDigits[v & 15];
  return s;
}

std::string setupText(const campaigns::TCampaignSetup& s) {
  std::string serial;
  // The serial ends at the first zero byte and is converted from Windows-1252 to UTF-8.
  for (uint8_t c : s.Serial) {
    if (c == 0) break;
    serial += char(c);
  }
  return "V:" + std::to_string(campaigns::kSetupLayoutVersion) + "\\FW:" + hex(s.FirmwareVersion, 8) +
         "\\SW:" + hex(s.ProgramVersion, 16) + "\\SN:" + Windows1252ToUtf8(serial) +
         "\\SSE:" + std::to_string(s.SSE) + "\\Space:" + std::to_string(s.TunerSpace) +
         "\\Deemphasis:" + std::to_string(s.Deemphasis) + "\\IFBW:" + std::to_string(s.IFBandwidth) +
         "\\FMono:" + std::to_string(s.ForcedMono) + "\\";
}

void rdsCells(std::vector<TCsvCell>& cells, const campaigns::TSchedulerDataPool& pool,
              const NumberLocale& loc) {
  const campaigns::FPart& f = pool.FP;
  cells.push_back({fixed(f.vBER, 5, loc)});
  cells.push_back({TRDSDataCollector::PI2Str(TRDSMode::modeRDS, f.PI) + "/" +
                   TRDSDataCollector::PI2Str(TRDSMode::modeRBDS, f.PI)});
  cells.push_back({std::string(rds::PTYName(TRDSMode::modeRDS, f.PTY)) + "/" +
                   std::string(rds::PTYName(TRDSMode::modeRBDS, f.PTY))});
  cells.push_back({offOn(f.TA)});
  cells.push_back({offOn(f.TP)});
  cells.push_back({f.MS == 0 ? "Speech" : f.MS == 1 ? "Music" : ""});
  const std::array<int, 4> di{f.DI[0], f.DI[1], f.DI[2], f.DI[3]};
  const bool unknown = std::any_of(di.begin(), di.end(), [](int v) { return v == -1; });
  cells.push_back({unknown ? "??" : TRDSDataCollector::DI2Num(di)});
  // The PS, RTA, RTB and AF list cells are always quoted, whatever their content.
  cells.push_back({pool.VP.PS, true});
  cells.push_back({f.RTF == 0 ? "A" : f.RTF == 1 ? "B" : ""});
  cells.push_back({pool.VP.RTA, true});
  cells.push_back({pool.VP.RTB, true});
  // The AF text's count and method ("7A"), then its entries as AF2Str
  // joins them ("No AFs" for none).
  static const std::string kCount = "%s%s";
  cells.push_back({rds::AF2Str(pool.VP.AFS, loc, &kCount)});
  cells.push_back(
      {pool.VP.AFS.empty() ? std::string("No AFs") : DelimitedText(rds::AF2StrArray(pool.VP.AFS, loc)),
       true});
}

void snapshotCells(std::vector<TCsvCell>& cells, int32_t clid, const campaigns::TSchedulerDataPool& pool,
                   const TCampaignCsvSettings& s, TQMeasure& quality) {
  const campaigns::FPart& f = pool.FP;
  const NumberLocale& loc = s.Locale;
  // Altitude, speed and accuracy are written only for task records, with speed converted from
  // knots into the chosen unit.
  if (clid == campaigns::clTask) {
    cells.push_back({fixedOrEmpty(f.Altitude, 1, loc)});
    cells.push_back({fixedOrEmpty(f.Speed * drive::SpeedUnit(s.Drive.SpeedUnits).Factor, 2, loc)});
    cells.push_back({fixedOrEmpty(f.HAccuracy, 1, loc)});
  } else {
    empties(cells, 3);
  }
  cells.push_back({});  // Specific Data
  // A row written while its station's readings settled carries none.
  cells.push_back({fixedOrEmpty(f.vRF, 1, loc)});
  cells.push_back({fixedOrEmpty(f.vRF + double(drive::RFStrengthCorrection(s.Drive, f.Freq)), 1, loc)});
  cells.push_back({fixedOrEmpty(f.vMultipath, 1, loc)});
  cells.push_back({fixedOrEmpty(f.vMPX * deviationUnit(s.Drive.MPXUnits).factor, 1, loc)});
  cells.push_back({fixedOrEmpty(f.vPILOT * deviationUnit(s.Drive.PilotUnits).factor, 1, loc)});
  cells.push_back({fixedOrEmpty(f.vRDS * deviationUnit(s.Drive.RDSUnits).factor, 1, loc)});
  cells.push_back({fixedOrEmpty(f.vLEFT, 1, loc)});
  cells.push_back({fixedOrEmpty(f.vRIGHT, 1, loc)});
  cells.push_back({std::to_string(drive::SnapshotQuality(f, quality))});
  // The RDS cells need a task record with a BER value. Otherwise "NO RDS" plus 12 empty cells keep
  // the 13-cell width.
  if (clid == campaigns::clTask && !std::isnan(f.vBER)) {
    rdsCells(cells, pool, loc);
  } else {
    cells.push_back({"NO RDS"});
    empties(cells, kRDSCells - 1);
  }
}

bool needsQuotes(const std::string& text, std::string_view delimiter) {
  // An empty delimiter never forces quotes; a quote, CR or LF in the text always does.
  if (!delimiter.empty() && text.find(delimiter) != std::string::npos) return true;
  for (char c : text)
    if (c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

}  // namespace

std::string CsvDelimiterOf(const TConfigData& cfg) { return CsvDelimiterText(cfg.CSV_Delimiter); }

TCampaignCsvSettings CampaignCsvSettingsOf(const TConfigData& cfg, NumberLocale locale,
                                           db::TOnDateTimeFormat dateTimeFormat) {
  TCampaignCsvSettings s;
  s.Delimiter = CsvDelimiterOf(cfg);
  s.Locale = std::move(locale);
  s.Drive = drive::MakeDriveContext(cfg);
  s.DateTimeFormat = std::move(dateTimeFormat);
  return s;
}

std::vector<std::string> CampaignCsvTitles(const TCampaignCsvSettings& s) {
  auto dev = [&](const char* name, TMPXUnit u) {
    return std::string(name) + "[" + deviationUnit(u).text + "]";
  };
  return {"Observe Time[sec]",
          "Low Level Threshold[dBµV]",
          "Buffering Time[sec]",
          "Lat",
          "Lon",
          "Altitude[m]",
          std::string("Speed[") + drive::SpeedUnit(s.Drive.SpeedUnits).Text + "]",
          "HAccuracy[m]",
          "Specific Data",
          "RF[dBµV]",
          "RF Strength[dBµV/m]",
          "Multipath[%]",
          dev("MPX", s.Drive.MPXUnits),
          dev("Pilot", s.Drive.PilotUnits),
          dev("RDS", s.Drive.RDSUnits),
          "Left[dB]",
          "Right[dB]",
          "Signal Quality",
          "BER",
          "PI/CALL",
          "PTY RDS/RBDS",
          "TA",
          "TP",
          "MS",
          "DI",
          "PS",
          "RT Flag",
          "RTA",
          "RTB",
          "AF Count",
          "AF List"};
}

std::vector<TCsvCell> CampaignCsvCells(int32_t clid, std::span<const uint8_t> blob,
                                       const TCampaignCsvSettings& s, TCampaignCsvForm form,
                                       TQMeasure& quality) {
  std::vector<TCsvCell> cells;
  const TCampaignBlobKind kind = campaigns::CampaignBlobKind(clid);
  // A log code with no blob kind writes no block cells at all.
  if (kind == TCampaignBlobKind::None) return cells;
  std::optional<campaigns::TCampaignBlob> b;
  if (!blob.empty()) {
    try {
      b = campaigns::DecodeCampaignBlob(clid, blob, campaigns::TBlobDecodeMode::Tolerant);
    } catch (const campaigns::CampaignBlobError&) {
      // Written as if the block were empty.
    }
  }
  if (kind == TCampaignBlobKind::Snapshot) {
    // A snapshot record whose blob is missing or unreadable adds no cells, so its row ends after
    // Lon.
    if (b) snapshotCells(cells, clid, b->Snapshot, s, quality);
    return cells;
  }
  std::string specific;
  switch (kind) {
    case TCampaignBlobKind::BandScan:
      if (b) specific = bandScanText(*b, s.Locale);
      break;
    case TCampaignBlobKind::FreqList:
      // For converted files an empty blob still writes the legend; the export form leaves the cell
      // empty in that case.
      if (b || (form == TCampaignCsvForm::Converted && blob.empty()))
        specific = freqListText(b ? b->Freqs : std::vector<TFreqInfo>{}, s.Locale);
      break;
    case TCampaignBlobKind::Setup:
      if (b) specific = setupText(b->Setup);
      break;
    default:
      break;
  }
  // Other blocks are three empty position cells, then the specific text, then 22 empty cells to
  // reach 26.
  cells.reserve(kBlockCells);
  empties(cells, 3);
  cells.push_back({std::move(specific)});
  empties(cells, kBlockCells - 4);
  return cells;
}

void AppendCsvCell(std::string& line, const TCsvCell& cell, std::string_view delimiter) {
  // Each cell is followed by the delimiter, the last one included, so every line ends with a
  // delimiter before CRLF.
  if (cell.Quoted || needsQuotes(cell.Text, delimiter))
    line += CsvQuote(cell.Text);
  else
    line += cell.Text;
  line += delimiter;
}

void AppendCampaignCsvTail(std::string& line, const files::TCDFCampaignRecordData& rec,
                           std::span<const uint8_t> blob, const TCampaignCsvSettings& s,
                           TCampaignCsvForm form, TQMeasure& quality) {
  const std::string& d = s.Delimiter;
  AppendCsvCell(line, {std::to_string(rec.TOBSERVE)}, d);
  AppendCsvCell(line, {fixed(rec.CFG_LEVEL, 1, s.Locale)}, d);
  AppendCsvCell(line, {std::to_string(rec.CFG_BUFF)}, d);
  // Coordinates are written in degrees with 10 decimals.
  AppendCsvCell(line, {fixed(GPSCoordToDeg(rec.G_LAT), 10, s.Locale)}, d);
  AppendCsvCell(line, {fixed(GPSCoordToDeg(rec.G_LON), 10, s.Locale)}, d);
  for (const TCsvCell& c : CampaignCsvCells(rec.CLID, blob, s, form, quality)) AppendCsvCell(line, c, d);
}

files::TOnNewRecordEvent CampaignCsvRecordHandler(TCampaignCsvSettings settings,
                                                  std::optional<std::vector<std::string>> fields) {
  struct TColumn {
    std::string title;
    int field = -1;    // the dataset's field; -1: text stands
    std::string text;  // the column's fixed text
  };
  struct TState {
    TCampaignCsvSettings s;
    std::optional<std::vector<std::string>> fields;
    TQMeasure quality;
    files::TCDFCampaignRecordData rec;
    std::vector<uint8_t> blob;
    std::string line;
    std::vector<TColumn> columns;
  };
  // State lives in a shared object, so every copy of the returned function shares the columns,
  // buffers and scorer across calls.
  auto st = std::make_shared<TState>();
  st->s = std::move(settings);
  st->fields = std::move(fields);
  return [st](files::TDataSetExporterState state, const files::TSimpleColumns& cols, db::TLogDataSet& ds,
              files::TExportStream& out) {
    const std::string& d = st->s.Delimiter;
    std::string& line = st->line;
    line.clear();
    auto fieldOf = [&](const std::string& name) {
      const int f = ds.FieldIndex(name);
      // A field named but missing from the dataset stops the export with a DbError.
      if (f < 0) throw db::DbError("export: the log of " + ds.Table() + " has no field " + name);
      return f;
    };
    switch (state) {
      // Start has to come before any progress call, because it resolves the column fields and
      // writes the header line.
      case files::TDataSetExporterState::dseStart:
        st->columns.clear();
        if (st->fields) {
          for (const std::string& name : *st->fields) {
            const int f = fieldOf(name);
            const std::string& label = ds.Fields()[size_t(f)].label;
            // A field listed by name takes its dataset label as the title, or its name when the
            // label is empty. Without a list, the exporter's columns are used, with their fixed
            // text where they use no field.
            st->columns.push_back({label.empty() ? name : label, f, {}});
          }
        } else {
          for (int i = 0; i < cols.Count(); ++i) {
            const files::TSimpleColumn& c = *cols.Column(i);
            st->columns.push_back({c.Title, c.useField ? fieldOf(c.Field) : -1, c.Text});
          }
        }
        for (const TColumn& c : st->columns) AppendCsvCell(line, {c.title, true}, d);
        for (const std::string& t : CampaignCsvTitles(st->s)) AppendCsvCell(line, {t}, d);
        break;
      case files::TDataSetExporterState::dseProgress:
        for (const TColumn& c : st->columns)
          AppendCsvCell(line, {c.field < 0 ? c.text : ds.Text(size_t(c.field)), true}, d);
        files::CampaignRecordFromRow(ds, st->rec, st->blob);
        AppendCampaignCsvTail(line, st->rec, st->blob, st->s, TCampaignCsvForm::Export, st->quality);
        break;
      case files::TDataSetExporterState::dseEnd:
        break;
      // Idle writes nothing. Start, progress and end each append one CRLF-terminated line, and
      // end's line is empty.
      case files::TDataSetExporterState::dseIdle:
        return;
    }
    line += "\r\n";
    out.insert(out.end(), line.begin(), line.end());
  };
}

void WriteConvertedCampaignCSV(int State, const files::TCDFCampaignRecordData& rec,
                               std::span<const uint8_t> blob, std::string& Stream,
                               const TCampaignCsvSettings& s, TQMeasure& quality) {
  const std::string& d = s.Delimiter;
  // State 1 writes the header and state 2 one data row; any other state writes nothing.
  if (State == 1) {
    for (const char* t : {"Campaign Name", "Campaign ID", "Task Name", "Date/Time", "Campaign Type",
                          "Freq[MHz]/PI/CALL", "Switch Type", "Switch From", "Data Type"})
      AppendCsvCell(Stream, {t, true}, d);
    for (const std::string& t : CampaignCsvTitles(s)) AppendCsvCell(Stream, {t}, d);
    Stream += "\r\n";
    return;
  }
  if (State != 2) return;
  // The same texts as the campaign grid shows for the row.
  db::TLogFieldMapRow row{{"DTM", rec.DTM},
                          {"CTYPE", int64_t(rec.CTYPE)},
                          {"TFREQ", int64_t(rec.TFREQ)},
                          {"TSWTYPE", int64_t(rec.TSWTYPE)},
                          {"TSWFROM", int64_t(rec.TSWFROM)},
                          {"CLID", int64_t(rec.CLID)}};
  // Only the measured frequency of a task is read from the block.
  const size_t head = std::min<size_t>(blob.size(), 4);
  // At most the first 4 bytes of the block are passed on.
  row.Set("CLDATA", db::fb::Blob(blob.begin(), blob.begin() + ptrdiff_t(head)));
  const db::TLogFieldContext ctx{s.Drive.RDSMode, s.DateTimeFormat, s.Locale};
  auto text = [&](const char* col) { return db::LogFieldText(db::DATASET_CAMPAIGNLOG, col, row, ctx); };
  std::string code = db::CampaignLogCodeText(rec.CLID);
  if (code.empty()) code = "??";
  for (std::string t : {rec.CNAME.Get(), rec.CIDENT.Get(), rec.TNAME.Get(), text("cDTM"), text("cCTYPE"),
                        text("cTFREQ"), text("cTSWTYPE"), text("cTSWFROM"), code})
    AppendCsvCell(Stream, {std::move(t), true}, d);
  AppendCampaignCsvTail(Stream, rec, blob, s, TCampaignCsvForm::Converted, quality);
  Stream += "\r\n";
}

}  // namespace zk::logview
