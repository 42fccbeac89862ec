#pragma once
// What the log pages' Export buttons write, by the page's dataset: the
// proposed file name, the save dialog's file types and the writer that the
// chosen type selects.
#include <string>

#include "core/datetime.h"

namespace zk::logview {

enum class TLogExportKind { None, Csv, CampaignCsv, GroupFile, CampaignFile };

// "raw_log_", "sum_log_", ...; empty for a dataset without an export.
std::string LogExportPrefix(int dataSetId);
// The prefix, the local time now as "ddmmyyyy_hhnnss_zzz" and ".csv".
std::string LogExportFileName(int dataSetId, DateTime now);
// "CSV-Comma Delimited|*.csv", with the page's second file type after it.
std::string LogExportFilter(int dataSetId);
// The writer for the file type chosen (0 the first type of the filter); None
// for a type the page does not offer.
TLogExportKind LogExportKindOf(int dataSetId, int filterIndex);

}  // namespace zk::logview
