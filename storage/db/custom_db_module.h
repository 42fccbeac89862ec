#pragma once
// The one interface through which the program reaches its measurement
// database. Tables are addressed by list id, settings cells by role id, the
// log viewer's datasets by dataset id (storage/db/db_types.h). Everything is
// called on the GUI thread only.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "storage/db/db_types.h"

namespace zk {
struct TConfigData;  // the application settings record, owned by the shell
}

namespace zk::db {

class TDBFilter;       // a checked, parameter-bound row filter
class TLogDataSet;     // one log dataset of the log viewer
struct TFileNameInfo;  // a log file's name parts (log-file store)

using TPassFinger = std::array<uint8_t, 16>;
using TNotifyEvent = std::function<void()>;
// Progress of an archive run, from the exporter of the list being written:
// its title and how far it is, in percent.
using TArchiveProgressEvent = std::function<void(const std::string& message, double percent)>;

// The operations, in the interface's slot order.
class ICustomDataBaseModule {
 public:
  virtual ~ICustomDataBaseModule() = default;

  virtual bool Compatible() = 0;                                                       // 1
  virtual void OpenDB() = 0;                                                           // 2
  virtual void CloseDB() = 0;                                                          // 3
  virtual void ReadConfig(TDBConfig* DBC) = 0;                                         // 4
  virtual std::unique_ptr<TDBConfig> CreateConfig(int32_t DBCID) = 0;                  // 5
  virtual void WriteConfig(const TDBConfig* DBC) = 0;                                  // 6
  virtual TDBList ReadListDistinct(int AListID, const std::string& AResField,          // 7
                                   const std::string& ADispField, TFieldType AResTransform,
                                   TFieldType ADispTransform, const TDBFilter* AWhere) = 0;
  virtual TDBList ReadList(int AListID, const TDBFilter* AWhere) = 0;                  // 8
  virtual void WriteList(int AListID, TDBList& AList) = 0;                             // 9
  virtual void RemoveList(int AListID, TDBList& AList, const TDBFilter* AWhere) = 0;   // 10
  virtual int FindList(int AListID, const TDBList& AList, int FindID) = 0;             // 11
  virtual void FreeList(int AListID, TDBList& AList) = 0;                              // 12
  virtual int GetRecordsCount(int AListID) = 0;                                        // 13
  virtual TDBList GetRecords(int AListID, int Limit, int Offset, const TDBFilter* AWhere,  // 14
                             const std::string& AOrder) = 0;
  virtual void ClearCache(int AListID) = 0;                                            // 15
  virtual std::string BackupDatabase(const TServiceProgressEvent& Progress) = 0;       // 16
  virtual void RestoreDatabase(const std::string& BackupFile,                          // 17
                               const TServiceProgressEvent& Progress, bool DoClearBackup) = 0;
  virtual void SetOnDateTimeFormat(TOnDateTimeFormat ODTF) = 0;                        // 18
  virtual TOnDateTimeFormat GetOnDateTimeFormat() = 0;                                 // 19
  virtual TPassFinger GetPassFinger(int level) = 0;                                    // 20
  virtual void StorePassFinger(int level, const TPassFinger& finger) = 0;              // 21
  virtual TLogDataSet* GetDataSet(int DataSetID) = 0;                                  // 22
  virtual void ArchieveRecords(std::span<const int> AListIDs, int OlderThan,           // 23
                               double FromDate, bool DoZip, bool DoDelete,
                               const TArchiveProgressEvent& Progress, const TConfigData* AppConfig) = 0;
  virtual bool LogFileExists(const TFileNameInfo& FNI, int Size, double Modified) = 0;  // 24
  virtual void SaveLogFile(const std::string& AName, double Modified,                  // 25
                           std::span<const uint8_t> AData) = 0;
  virtual std::string ArchieveLogs(int OlderThan, double FromDate,                     // 26
                                   const TNotifyEvent& Progress) = 0;
  virtual std::string DeleteAndArchieveLogs(const std::vector<int>& LogIDs,            // 27
                                            const TNotifyEvent& Progress) = 0;
  // Where backups and the program's temporary exports go (not created here).
  virtual std::filesystem::path BackupFolder() const = 0;                              // 28
};

}  // namespace zk::db
