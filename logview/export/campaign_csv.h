#pragma once
// The campaign CSV: a campaign log row as text, with the measurement and
// event data of its blob decoded into a fixed block of 26 cells after the
// position. The log viewer's export, the log archive and the conversion of
// campaign data files all build those cells with CampaignCsvCells, so the
// three files agree cell for cell.
//
// Text is UTF-8 without a byte-order mark. Every cell, the last included, is
// followed by the delimiter; lines end with CR LF.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/locale_format.h"
#include "data/signal/quality.h"
#include "logview/drive/gps_data.h"
#include "storage/db/db_types.h"
#include "storage/files/custom_data_file.h"
#include "storage/files/data_set_exporter.h"

namespace zk {
struct TConfigData;
}

namespace zk::logview {

struct TCampaignCsvSettings {
  // One character as UTF-8.
  std::string Delimiter = ",";
  NumberLocale Locale;
  // Deviation units, speed unit, RF correction and RDS mode (the converted
  // file's PI texts); its lists are borrowed for as long as a writer runs.
  drive::TDriveContext Drive;
  // The converted file's Date/Time cell.
  db::TOnDateTimeFormat DateTimeFormat;
};

// The settings record's CSV delimiter: the character it names, as UTF-8
// (CsvDelimiterText).
std::string CsvDelimiterOf(const TConfigData& cfg);
// Everything above from the settings record; locale is the user's notation.
TCampaignCsvSettings CampaignCsvSettingsOf(const TConfigData& cfg, NumberLocale locale,
                                           db::TOnDateTimeFormat dateTimeFormat = {});

struct TCsvCell {
  std::string Text;
  // Always written in double quotes (texts from the air); other cells are
  // quoted only when they hold the delimiter, a quote, CR or LF.
  bool Quoted = false;
  bool operator==(const TCsvCell&) const = default;
};

// Which writer asks: the conversion of campaign data files writes the legend
// of a peak or AF analysis also for an empty list.
enum class TCampaignCsvForm { Export, Converted };

// The 31 titles from "Observe Time[sec]" to "AF List".
std::vector<std::string> CampaignCsvTitles(const TCampaignCsvSettings& s);

// The cells after Lon of a row with event code clid and data block blob:
// none or exactly 26. A blob the tolerant decode refuses gives what an empty
// one gives. quality is the caller's scorer, reused row after row.
std::vector<TCsvCell> CampaignCsvCells(int32_t clid, std::span<const uint8_t> blob,
                                       const TCampaignCsvSettings& s, TCampaignCsvForm form,
                                       TQMeasure& quality);

// Appends one cell and the delimiter.
void AppendCsvCell(std::string& line, const TCsvCell& cell, std::string_view delimiter);

// Appends TOBSERVE, CFG_LEVEL, CFG_BUFF, Lat, Lon and the cells after Lon of
// a record, each followed by the delimiter (no line end).
void AppendCampaignCsvTail(std::string& line, const files::TCDFCampaignRecordData& rec,
                           std::span<const uint8_t> blob, const TCampaignCsvSettings& s,
                           TCampaignCsvForm form, TQMeasure& quality);

// The campaign log export's record handler: the export columns' titles and
// texts in double quotes, then the fixed block; the end call writes a lone
// CR LF. With fields, those dataset fields (titled with their labels) stand
// in for the exporter's columns: the log archive writes the campaign page's
// default grid columns so that its file equals the page's export.
files::TOnNewRecordEvent CampaignCsvRecordHandler(
    TCampaignCsvSettings settings, std::optional<std::vector<std::string>> fields = std::nullopt);

// One line of a campaign data file converted to the campaign CSV: State 1
// the header, State 2 the record rec with its data block blob. Every line
// ends with CR LF; there is no closing empty line.
void WriteConvertedCampaignCSV(int State, const files::TCDFCampaignRecordData& rec,
                               std::span<const uint8_t> blob, std::string& Stream,
                               const TCampaignCsvSettings& s, TQMeasure& quality);

}  // namespace zk::logview
