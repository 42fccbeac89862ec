/*
 * Maps a log dataset id to its export file-name prefix, proposed file name, save-dialog filter and
 * writer kind. An empty prefix marks a dataset without an export.
 */
#include "logview/export/log_export_rules.h"

#include "storage/db/db_types.h"

namespace zk::logview {

std::string LogExportPrefix(int dataSetId) {
  switch (dataSetId) {
    case db::DATASET_RDSRAWLOG:
      return "raw_log_";
    case db::DATASET_RDSSUMMARYLOG:
      return "sum_log_";
    case db::DATASET_SYSTEMEVENTS:
      return "sys_log_";
    case db::DATASET_CHANGES:
      return "change_log_";
    case db::DATASET_CAMPAIGNLOG:
      return "campaign_log_";
    case db::DATASET_ACRDLOG:
      return "watermark_log_";
    default:
      return {};
  }
}

// A dataset without an export still gets a name: the stamp plus ".csv", since its prefix is empty.
std::string LogExportFileName(int dataSetId, DateTime now) {
  return LogExportPrefix(dataSetId) + FileNameStamp(now) + ".csv";
}

std::string LogExportFilter(int dataSetId) {
  std::string f = "CSV-Comma Delimited|*.csv";
  // Only the raw log and the campaign log add a second type, so filter index 1 exists only for
  // those two.
  if (dataSetId == db::DATASET_RDSRAWLOG) f += "|Group Data (*.grp)|*.grp";
  if (dataSetId == db::DATASET_CAMPAIGNLOG) f += "|Campaign Data (*.cgn)|*.cgn";
  return f;
}

TLogExportKind LogExportKindOf(int dataSetId, int filterIndex) {
  // Every index is None for an unexported dataset. For example, the campaign log maps 0 to
  // CampaignCsv and 1 to CampaignFile, while the summary log maps 1 to None.
  if (LogExportPrefix(dataSetId).empty()) return TLogExportKind::None;
  const bool campaign = dataSetId == db::DATASET_CAMPAIGNLOG;
  switch (filterIndex) {
    case 0:
      return campaign ? TLogExportKind::CampaignCsv : TLogExportKind::Csv;
    case 1:
      if (campaign) return TLogExportKind::CampaignFile;
      if (dataSetId == db::DATASET_RDSRAWLOG) return TLogExportKind::GroupFile;
      return TLogExportKind::None;
    default:
      return TLogExportKind::None;
  }
}

}  // namespace zk::logview
