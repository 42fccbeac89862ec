/*
 * Runs the end-of-session database upkeep in a fixed order: archive, backup, then the clean as a
 * restore of that backup. Each step runs inside its own try block, so a thrown failure is turned
 * into a report and the next step is still tried. The TMaintenanceSteps callbacks may be empty;
 * the local wrappers check them before each call. The result records which steps finished, and the
 * clean is tied to the backup file it returned.
 */
#include "app/core/shutdown_maintenance.h"

#include <cmath>
#include <exception>
#include <span>

#include "core/delphi_format.h"

namespace zk::app {

std::string ArchiveProgressText(const std::string& message, double percent) {
  // For example "Exporting" at 50 gives "Exporting [50.0%]"; the doubled percent sign yields one
  // literal percent.
  return message + DelphiFormat(" [%.1f%%]", {percent});
}

bool CleanDue(const TConfigData& cfg, DateTime now) {
  if (!cfg.MAINT_DoClean) return false;
  // Floor drops the partial day: a last clean 1.9 days ago counts as 1, so with MAINT_CleanDays 2
  // no clean is due yet.
  const double days = std::floor(now - cfg.MAINT_LastClean);
  return days >= cfg.MAINT_CleanDays;
}

TMaintenanceResult RunShutdownMaintenance(db::ICustomDataBaseModule& db, const TConfigData& cfg,
                                          bool cleanDue, DateTime now, const TMaintenanceSteps& steps) {
  TMaintenanceResult r;
  // The wrappers let callers leave any callback empty without a null call.
  auto step = [&](const std::string& t) {
    if (steps.step) steps.step(t);
  };
  auto stop = [&] {
    if (steps.stopProgress) steps.stopProgress();
  };
  auto report = [&](const std::string& t) {
    if (steps.report) steps.report(t);
  };

  if (cfg.MAINT_ArchLogs) {
    step("Archiving Outdated Logs");
    try {
      db.ArchieveRecords(std::span<const int>(kArchiveLists), cfg.MAINT_ArchDays, now, true, true,
                         steps.archiveProgress, &cfg);
      r.archived = true;
    } catch (const std::exception& e) {
      report(std::string("Archiving the logs failed: ") + e.what());
    }
    // The progress ends after the step whether it succeeded or threw.
    stop();
  }
  if (cleanDue || cfg.MAINT_DoBackup) {
    step("Backup Data Modules");
    try {
      // The service progress is shared by backup and restore.
      r.backupFile = db.BackupDatabase(steps.serviceProgress);
      // An empty name without an exception is also a failure and keeps the clean from running.
      if (r.backupFile.empty()) report("The database backup failed: no backup file was written");
    } catch (const std::exception& e) {
      report(std::string("The database backup failed: ") + e.what());
    }
    stop();
  }
  // A restore from anything but the file just written would replace the
  // database with older or missing data.
  if (cleanDue && !r.backupFile.empty()) {
    step("Clean Data Modules");
    try {
      db.RestoreDatabase(r.backupFile, steps.serviceProgress, false);
      r.restored = true;
    } catch (const std::exception& e) {
      report(std::string("Cleaning the database failed: ") + e.what());
    }
    stop();
  }
  return r;
}

}  // namespace zk::app
