// The module's archive entry point. The archive writer sits with the export
// formats; the module only supplies the settings and the progress adapter.
#include "storage/db/dbm_fb.h"
#include "storage/files/log_archive.h"

namespace zk::db {

void TDBMFB::ArchieveRecords(std::span<const int> AListIDs, int OlderThan, double FromDate, bool DoZip,
                             bool DoDelete, const TArchiveProgressEvent& Progress,
                             const TConfigData* AppConfig) {
  const TArchiveSettings settings =
      AppConfig && opt_.archiveSettings ? opt_.archiveSettings(*AppConfig) : TArchiveSettings{};
  files::TLogArchiver::Options options;
  options.log = [this](const std::string& m) { log(m); };
  options.campaignCsv = settings.campaignCsv;
  files::TExporterNotifyEvent progress;
  if (Progress)
    progress = [&Progress](files::TDataSetExporter& e) { Progress(e.ProgressMessage, e.Progress()); };
  files::TLogArchiver(*this, std::move(options))
      .ArchieveRecords(AListIDs, OlderThan, FromDate, DoZip, DoDelete, progress, settings.csvDelimiter,
                       settings.rdsMode);
}

}  // namespace zk::db
