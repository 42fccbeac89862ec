#pragma once
// The database upkeep at the end of a session: archiving old log rows, the
// backup, and the clean (a restore from that backup, which rebuilds the file
// compactly). It runs after every thread has stopped, on the GUI thread.
#include <functional>
#include <string>

#include "core/datetime.h"
#include "data/settings/config_data.h"
#include "storage/db/custom_db_module.h"

namespace zk::app {

// A clean is due when it is switched on and at least MAINT_CleanDays whole
// days lie between the last clean and now.
bool CleanDue(const TConfigData& cfg, DateTime now);

// The lists whose old rows an archive run moves out, in this order.
inline constexpr int kArchiveLists[] = {1, 8, 6, 7, 11, 12};

struct TMaintenanceSteps {
  // The splash: a new text for the step (and shown), and the end of a step.
  std::function<void(const std::string&)> step;
  std::function<void()> stopProgress;
  // Progress of the archive (the exporter's title and percentage) and of
  // backup and restore.
  db::TArchiveProgressEvent archiveProgress;
  db::TServiceProgressEvent serviceProgress;
  // A failure: standard error, and the system log while the database is open.
  std::function<void(const std::string&)> report;
};

// The splash's progress text while a list is archived: the exporter's
// title followed by " [%.1f%%]" of its percentage.
std::string ArchiveProgressText(const std::string& message, double percent);

struct TMaintenanceResult {
  bool archived = false;
  std::string backupFile;  // empty: no backup made
  bool restored = false;
};

// Archive when MAINT_ArchLogs, backup when a clean is due or MAINT_DoBackup,
// and the clean only from the file the backup returned: a failed backup
// means no restore. Every failure is reported and the next step still runs.
TMaintenanceResult RunShutdownMaintenance(db::ICustomDataBaseModule& db, const TConfigData& cfg,
                                          bool cleanDue, DateTime now, const TMaintenanceSteps& steps);

}  // namespace zk::app
