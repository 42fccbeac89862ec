#pragma once
// The database module over one embedded Firebird file:
//   <data folder>/conf/zk2.fdb     the database
//   <data folder>/backup/          backups, pre-upgrade copies, parked files
// The file is created from DDL when missing, checked for schema version 10,
// upgraded from version 9, and backed up and restored through the engine's
// services. Nothing is opened before OpenDB.
#include <chrono>
#include <filesystem>
#include <functional>
#include <array>
#include <memory>
#include <set>
#include <string>

#include "storage/db/custom_db_module.h"
#include "storage/db/fb_client.h"
#include "storage/db/log_dataset.h"
#include "storage/files/data_set_exporter.h"

namespace zk::db {

// The settings an archive run takes from the application settings record.
struct TArchiveSettings {
  std::string csvDelimiter = ",";  // one character as UTF-8
  int rdsMode = 1;  // 1 RDS, 2 RBDS: the texts of the calculated fields
  // The campaign CSV's record handler, with the units of the record; it
  // comes from the layer that decodes campaign log data. Without it the
  // campaign log goes into its data file only.
  files::TOnNewRecordEvent campaignCsv;
};

class TDBMFB : public ICustomDataBaseModule {
 public:
  struct Options {
    // Wall clock for the time stamps in generated file names.
    std::function<std::chrono::system_clock::time_point()> now;
    // Where the module reports what it handled on its own (a damaged settings
    // cell, a file it moved aside). Defaults to standard error.
    std::function<void(const std::string&)> log;
    // Reads what ArchieveRecords needs from the settings record its caller
    // passes. The record belongs to the shell, which installs this reader;
    // without a reader or a record the archive writes commas and RDS texts.
    std::function<TArchiveSettings(const TConfigData&)> archiveSettings;
  };

  static constexpr const char* kFileName = "zk2.fdb";
  static constexpr const char* kParkPrefix = "~ZK2TMP_";
  // Settings cells inflate to at most this much; anything larger is damage.
  static constexpr size_t kMaxConfigBytes = 16u << 20;

  explicit TDBMFB(std::filesystem::path dataFolder, Options options = {});
  ~TDBMFB() override;
  TDBMFB(const TDBMFB&) = delete;
  TDBMFB& operator=(const TDBMFB&) = delete;

  std::filesystem::path DataFolder() const { return dataFolder_; }
  std::filesystem::path ConfFolder() const { return dataFolder_ / "conf"; }
  std::filesystem::path BackupFolder() const override { return dataFolder_ / "backup"; }
  std::filesystem::path DatabasePath() const { return ConfFolder() / kFileName; }

  // The schema version found by the last open (0 when none could be read).
  int FoundVersion() const { return foundVersion_; }
  bool IsOpen() const { return conn_.isOpen(); }
  // The table row (from 0) of the first entry of GetRecords' row cache, or
  // -1 when the cache is empty.
  int RawCacheStart() const { return cacheStart_; }
  // The open connection, for the list operations built on this module.
  fb::Attachment& Connection();

  static int64_t DT2DB(double dt) { return db::DT2DB(dt); }
  static double DB2DT(int64_t ms) { return db::DB2DT(ms); }

  // Upgrades the closed database file from ASrcVer to ADstVer; only 9 to 10
  // is known. A verified copy goes to backup/ first, and is put back when
  // the upgrade fails. True when the file is at ADstVer afterwards.
  bool TryDBConvert(int ASrcVer, int ADstVer);

  // ICustomDataBaseModule
  bool Compatible() override { return compatible_; }
  // Opens (creating when missing) and checks the version. A file whose
  // version cannot be read throws DbDamagedError; it is closed again and
  // left in place. Another version (not upgradable) stays open, readable,
  // refusing log rows, and is moved aside whole by CloseDB.
  void OpenDB() override;
  void CloseDB() override;
  // A missing cell gives the defaults; a cell the engine cannot read throws
  // DbConfigReadError with the cell at its defaults.
  void ReadConfig(TDBConfig* DBC) override;
  // The same, but an unreadable cell is logged and gives the defaults.
  std::unique_ptr<TDBConfig> CreateConfig(int32_t DBCID) override;
  void WriteConfig(const TDBConfig* DBC) override;
  TDBList ReadListDistinct(int AListID, const std::string& AResField, const std::string& ADispField,
                           TFieldType AResTransform, TFieldType ADispTransform, const TDBFilter* AWhere) override;
  TDBList ReadList(int AListID, const TDBFilter* AWhere) override;
  void WriteList(int AListID, TDBList& AList) override;
  void RemoveList(int AListID, TDBList& AList, const TDBFilter* AWhere) override;
  int FindList(int AListID, const TDBList& AList, int FindID) override;
  void FreeList(int AListID, TDBList& AList) override;
  int GetRecordsCount(int AListID) override;
  TDBList GetRecords(int AListID, int Limit, int Offset, const TDBFilter* AWhere, const std::string& AOrder) override;
  void ClearCache(int AListID) override;
  std::string BackupDatabase(const TServiceProgressEvent& Progress) override;
  void RestoreDatabase(const std::string& BackupFile, const TServiceProgressEvent& Progress,
                       bool DoClearBackup) override;
  void SetOnDateTimeFormat(TOnDateTimeFormat ODTF) override { odtf_ = std::move(ODTF); }
  TOnDateTimeFormat GetOnDateTimeFormat() override { return odtf_; }
  TPassFinger GetPassFinger(int level) override { return {}; }
  void StorePassFinger(int level, const TPassFinger& finger) override {}
  TLogDataSet* GetDataSet(int DataSetID) override;
  void ArchieveRecords(std::span<const int> AListIDs, int OlderThan, double FromDate, bool DoZip,
                       bool DoDelete, const TArchiveProgressEvent& Progress,
                       const TConfigData* AppConfig) override;
  bool LogFileExists(const TFileNameInfo& FNI, int Size, double Modified) override;
  void SaveLogFile(const std::string& AName, double Modified, std::span<const uint8_t> AData) override;
  std::string ArchieveLogs(int OlderThan, double FromDate, const TNotifyEvent& Progress) override;
  std::string DeleteAndArchieveLogs(const std::vector<int>& LogIDs, const TNotifyEvent& Progress) override;

  // The services' progress handler: passes each line to the callback
  // installed for the running backup or restore, if any.
  void ServiceProgress(const std::string& line);

  // "ddmmyyyy_hhnnss_zzz" (withSeparators) or "ddmmyyyyhhnnsszzz", local time.
  static std::string FormatStamp(std::chrono::system_clock::time_point t, bool withSeparators);

 private:
  void createDatabase();
  void attach();
  int readVersion();
  void checkAndUpgrade();
  void requireOpen(const char* what) const;
  // Log rows go only into a database that stays: throws DbNotCompatibleError
  // while the open one is of another version.
  void requireCompatibleForLogs(int listID) const;
  std::chrono::system_clock::time_point now() const;
  void log(const std::string& msg) const;
  [[noreturn]] void notAvailable(const char* what) const;
  void cleanUpTempFiles();
  // The local date-time now, from the module's wall clock.
  double nowDateTime() const;

  std::filesystem::path dataFolder_;
  Options opt_;
  fb::Attachment conn_;
  bool compatible_ = false;
  bool opened_ = false;  // an open succeeded since the last close
  int foundVersion_ = 0;
  TOnDateTimeFormat odtf_;
  TServiceProgressEvent serviceProgress_;
  // Parked files left in conf/ by a restore that succeeded: safe to delete.
  std::set<std::filesystem::path> strayParked_;
  std::array<std::unique_ptr<TLogDataSet>, 6> dataSets_;
  // The raw-log row cache of GetRecords: kCacheRows entries (null past the
  // table's end) for the rows from cacheStart_ (counted from 0), or empty
  // with cacheStart_ -1.
  static constexpr int kCacheRows = 2000;
  TDBList rawCache_;
  int cacheStart_ = -1;
};

}  // namespace zk::db
