/*
 * Checks the shutdown upkeep against a fake database that writes each call into a journal. The
 * tests cover when a clean is due, the order of archive, backup and restore with a step and a stop
 * line around each, what a failure reports and what it skips, and the text shown while archiving.
 * MaintDb records its upkeep calls and throws on request. Upkeep puts the step and stop callbacks
 * into the same journal, collects reports apart, and runs RunShutdownMaintenance at the fixed time
 * 46000.0.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/shutdown_maintenance.h"
#include "shell_fakes.h"

namespace {

using namespace zk;
using namespace zk::app;
using zk::app::testing::FakeDb;
using zk::app::testing::Journal;

TEST(ShutdownMaintenance, ACleanIsDueAfterWholeDays) {
  struct Case {
    bool doClean;
    int days;
    double sinceLast;
    bool due;
  };
  const Case cases[] = {
      {true, 7, 6.99, false},  {true, 7, 7.0, true}, {true, 7, 30.5, true},
      {false, 7, 30.0, false}, {true, 0, 0.0, true}, {true, 1, 0.5, false},
  };
  for (const Case& c : cases) {
    TConfigData cfg = kDefaultConfigData;
    cfg.MAINT_DoClean = c.doClean;
    cfg.MAINT_CleanDays = c.days;
    cfg.MAINT_LastClean = 45000.25;
    EXPECT_EQ(CleanDue(cfg, 45000.25 + c.sinceLast), c.due) << c.days << " " << c.sinceLast;
  }
}

// The database's upkeep calls, in order, with a backup and restore that
// succeed or fail as told.
class MaintDb : public FakeDb {
 public:
  // Sharing the journal with Upkeep puts the database calls and the step lines into one ordered
  // list.
  explicit MaintDb(Journal& j) : FakeDb(j), j_(j) {}
  std::string backupResult = "/data/backup/zk2_1.fbk";
  bool backupThrows = false, restoreThrows = false, archiveThrows = false;
  std::vector<int> archivedLists;
  int olderThan = -1;

  // Records the lists and the age, checks that zip, delete and the record are passed, and reports
  // progress once at 50% before any throw, so progress is seen even for a failed archive.
  void ArchieveRecords(std::span<const int> lists, int older, double, bool zip, bool del,
                       const db::TArchiveProgressEvent& p, const TConfigData* cfg) override {
    j_.push_back("archive");
    archivedLists.assign(lists.begin(), lists.end());
    olderThan = older;
    EXPECT_TRUE(zip && del && cfg);
    if (p) p("Archiving RDS Log", 50.0);
    if (archiveThrows) throw std::runtime_error("no space for the archive");
  }
  // Progress goes out before any throw; the returned path is what the restore must use.
  std::string BackupDatabase(const db::TServiceProgressEvent& p) override {
    j_.push_back("backup");
    if (p) p("gbak: writing data");
    if (backupThrows) throw std::runtime_error("service failed");
    return backupResult;
  }
  void RestoreDatabase(const std::string& file, const db::TServiceProgressEvent&, bool keep) override {
    j_.push_back("restore " + file + (keep ? " clear" : " keep"));
    if (restoreThrows) throw std::runtime_error("restore failed");
  }

 private:
  Journal& j_;
};

struct Upkeep {
  Journal j;
  MaintDb db{j};
  std::vector<std::string> reports;
  // archiveProgress is left unset here, so the archive's progress reaches no step in these runs.
  TMaintenanceResult go(const TConfigData& cfg, bool due) {
    TMaintenanceSteps s;
    s.step = [this](const std::string& t) { j.push_back("step " + t); };
    s.stopProgress = [this] { j.push_back("stop"); };
    s.report = [this](const std::string& t) { reports.push_back(t); };
    return RunShutdownMaintenance(db, cfg, due, 46000.0, s);
  }
};

// While a list is archived the splash names it with its percentage.
TEST(ShutdownMaintenance, ArchiveProgressNamesTheListWithItsPercentage) {
  const struct {
    const char* message;
    double percent;
    const char* text;
  } cases[] = {{"Archiving RDS Log", 0.0, "Archiving RDS Log [0.0%]"},
               {"Archiving RDS Log", 33.333, "Archiving RDS Log [33.3%]"},
               {"Archiving Event Log", 99.96, "Archiving Event Log [100.0%]"},
               {"", 100.0, " [100.0%]"}};
  // One decimal with rounding: 33.333 shows as 33.3 and 99.96 as 100.0. An empty message still
  // keeps the space before the bracket.
  for (const auto& c : cases) EXPECT_EQ(ArchiveProgressText(c.message, c.percent), c.text) << c.message;
  // The archive's progress reaches the step with the exporter's title.
  Upkeep r;
  TConfigData cfg = kDefaultConfigData;
  cfg.MAINT_ArchLogs = true;
  TMaintenanceSteps s;
  std::vector<std::string> shown;
  s.archiveProgress = [&](const std::string& m, double p) { shown.push_back(ArchiveProgressText(m, p)); };
  // due is false, so only the archive runs, and the one line shown comes from the fake's single
  // 50% report.
  RunShutdownMaintenance(r.db, cfg, false, 46000.0, s);
  EXPECT_EQ(shown, std::vector<std::string>{"Archiving RDS Log [50.0%]"});
}

TEST(ShutdownMaintenance, ADueCleanBacksUpThenRestoresFromThatFile) {
  Upkeep r;
  TConfigData cfg = kDefaultConfigData;
  cfg.MAINT_ArchLogs = true;
  cfg.MAINT_ArchDays = 30;
  cfg.MAINT_DoBackup = false;  // a due clean backs up anyway
  const auto res = r.go(cfg, true);
  EXPECT_EQ(r.j,
            (Journal{"step Archiving Outdated Logs", "archive", "stop", "step Backup Data Modules", "backup",
                     "stop", "step Clean Data Modules", "restore /data/backup/zk2_1.fbk keep", "stop"}));
  // The list numbers and the age of 30 are what the fake received from the archive call.
  EXPECT_EQ(r.db.archivedLists, (std::vector<int>{1, 8, 6, 7, 11, 12}));
  EXPECT_EQ(r.db.olderThan, 30);
  EXPECT_TRUE(res.archived && res.restored);
  EXPECT_TRUE(r.reports.empty());
}

TEST(ShutdownMaintenance, NoRestoreWithoutTheBackupItJustMade) {
  TConfigData cfg = kDefaultConfigData;
  {
    Upkeep r;  // the backup failed
    r.db.backupThrows = true;
    const auto res = r.go(cfg, true);
    // Without a backup the journal stops after its stop line: no clean step and no restore follow.
    EXPECT_EQ(r.j, (Journal{"step Backup Data Modules", "backup", "stop"}));
    EXPECT_FALSE(res.restored);
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_NE(r.reports[0].find("service failed"), std::string::npos);
  }
  {
    Upkeep r;  // no file named
    // An empty path counts as a failed backup and is reported once.
    r.db.backupResult = "";
    EXPECT_FALSE(r.go(cfg, true).restored);
    EXPECT_EQ(r.reports.size(), 1u);
  }
  {
    Upkeep r;  // a failed restore is reported, never passed off as done
    r.db.restoreThrows = true;
    EXPECT_FALSE(r.go(cfg, true).restored);
    EXPECT_EQ(r.reports.size(), 1u);
  }
  {
    Upkeep r;  // a failed archive still lets the backup run
    // cfg is shared by these blocks, so these settings carry over into the last block, which
    // switches them off again.
    cfg.MAINT_ArchLogs = true;
    cfg.MAINT_DoBackup = true;
    r.db.archiveThrows = true;
    const auto res = r.go(cfg, false);
    EXPECT_FALSE(res.archived);
    EXPECT_EQ(res.backupFile, "/data/backup/zk2_1.fbk");
    EXPECT_FALSE(res.restored);  // a backup alone, no clean
  }
  {
    Upkeep r;  // nothing switched on, nothing due
    cfg.MAINT_ArchLogs = false;
    cfg.MAINT_DoBackup = false;
    r.go(cfg, false);
    EXPECT_TRUE(r.j.empty());
  }
}

}  // namespace
