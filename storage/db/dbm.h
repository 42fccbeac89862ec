#pragma once
// The application's one database facade. It holds the real module behind
// the same interface and forwards every call to it; with no module it gives
// harmless defaults, so the program can run without data.
#include <filesystem>
#include <memory>
#include <string>

#include "storage/db/custom_db_module.h"

namespace zk::db {

class TDBM : public ICustomDataBaseModule {
 public:
  // Creates the Firebird module over the data folder and opens the database.
  explicit TDBM(const std::filesystem::path& dataFolder);
  // Runs over another module (or none, when null); opens it.
  explicit TDBM(std::shared_ptr<ICustomDataBaseModule> module);
  // Closes the database.
  ~TDBM() override;
  TDBM(const TDBM&) = delete;
  TDBM& operator=(const TDBM&) = delete;

  // The error that stopped opening the database at creation, or "". The
  // facade exists either way; Compatible() is then false and the shell shows
  // this text.
  const std::string& OpenError() const { return openError_; }
  // Whether the open failed because another instance holds the database.
  bool OpenInUse() const { return openInUse_; }
  // Whether the open failed because the database file is damaged (it was
  // left in place, unchanged).
  bool OpenDamaged() const { return openDamaged_; }
  ICustomDataBaseModule* Module() const { return cdbm_.get(); }

  bool Compatible() override;
  void OpenDB() override;
  void CloseDB() override;
  void ReadConfig(TDBConfig* DBC) override;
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
  void SetOnDateTimeFormat(TOnDateTimeFormat ODTF) override;
  TOnDateTimeFormat GetOnDateTimeFormat() override;
  TPassFinger GetPassFinger(int level) override;
  void StorePassFinger(int level, const TPassFinger& finger) override;
  TLogDataSet* GetDataSet(int DataSetID) override;
  void ArchieveRecords(std::span<const int> AListIDs, int OlderThan, double FromDate, bool DoZip,
                       bool DoDelete, const TArchiveProgressEvent& Progress,
                       const TConfigData* AppConfig) override;
  // The log-file store is not forwarded: the facade's own versions do nothing.
  bool LogFileExists(const TFileNameInfo& FNI, int Size, double Modified) override { return false; }
  void SaveLogFile(const std::string& AName, double Modified, std::span<const uint8_t> AData) override {}
  std::string ArchieveLogs(int OlderThan, double FromDate, const TNotifyEvent& Progress) override { return {}; }
  std::string DeleteAndArchieveLogs(const std::vector<int>& LogIDs, const TNotifyEvent& Progress) override {
    return {};
  }
  // The module's backup folder; empty with no module.
  std::filesystem::path BackupFolder() const override;

 private:
  void create();

  std::shared_ptr<ICustomDataBaseModule> cdbm_;
  std::string openError_;
  bool openInUse_ = false;
  bool openDamaged_ = false;
};

}  // namespace zk::db
