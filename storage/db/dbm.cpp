/*
 * TDBM is a facade that forwards each call to a shared ICustomDataBaseModule, by default a TDBMFB
 * over the data folder. Every method checks for a module first and, without one, gives a neutral
 * answer: empty lists, 0 records, -1 from FindList, a null dataset, an empty path and true from
 * Compatible. Construction opens the database at once and keeps any open failure as state instead
 * of throwing. Destruction closes the database and only logs a close failure.
 */
#include "storage/db/dbm.h"

#include <iostream>

#include "storage/db/dbm_fb.h"

namespace zk::db {

TDBM::TDBM(const std::filesystem::path& dataFolder) : cdbm_(std::make_shared<TDBMFB>(dataFolder)) { create(); }

// A null module gives the neutral facade: create() and the destructor then do nothing.
TDBM::TDBM(std::shared_ptr<ICustomDataBaseModule> module) : cdbm_(std::move(module)) { create(); }

void TDBM::create() {
  if (!cdbm_) return;
  // An error here must not stop the program from starting: the facade stays
  // usable, Compatible() answers false and the shell reports OpenError().
  try {
    cdbm_->OpenDB();
  } catch (const DbInUseError& e) {
    openError_ = e.what();
    openInUse_ = true;
  } catch (const DbDamagedError& e) {
    openError_ = e.what();
    openDamaged_ = true;
  } catch (const std::exception& e) {
    openError_ = e.what();
  }
  if (!openError_.empty()) std::cerr << "database: " << openError_ << '\n';
}

TDBM::~TDBM() {
  if (!cdbm_) return;
  // An exception escaping a destructor would end the program, so a close failure is only written
  // to the error stream.
  try {
    cdbm_->CloseDB();
  } catch (const std::exception& e) {
    std::cerr << "database: closing: " << e.what() << '\n';
  }
}

// Without a module, Compatible() answers true, since there is no database to disagree with.
bool TDBM::Compatible() { return cdbm_ ? cdbm_->Compatible() : true; }
void TDBM::OpenDB() {
  if (cdbm_) cdbm_->OpenDB();
}
void TDBM::CloseDB() {
  if (cdbm_) cdbm_->CloseDB();
}
void TDBM::ReadConfig(TDBConfig* DBC) {
  if (cdbm_) cdbm_->ReadConfig(DBC);
}
std::unique_ptr<TDBConfig> TDBM::CreateConfig(int32_t DBCID) {
  // Without a module a new, empty cell: the caller applies its defaults.
  return cdbm_ ? cdbm_->CreateConfig(DBCID) : std::make_unique<TDBConfig>(DBCID);
}
void TDBM::WriteConfig(const TDBConfig* DBC) {
  if (cdbm_) cdbm_->WriteConfig(DBC);
}
TDBList TDBM::ReadListDistinct(int AListID, const std::string& AResField, const std::string& ADispField,
                               TFieldType AResTransform, TFieldType ADispTransform, const TDBFilter* AWhere) {
  return cdbm_ ? cdbm_->ReadListDistinct(AListID, AResField, ADispField, AResTransform, ADispTransform, AWhere)
               : TDBList{};
}
TDBList TDBM::ReadList(int AListID, const TDBFilter* AWhere) {
  return cdbm_ ? cdbm_->ReadList(AListID, AWhere) : TDBList{};
}
void TDBM::WriteList(int AListID, TDBList& AList) {
  if (cdbm_) cdbm_->WriteList(AListID, AList);
}
void TDBM::RemoveList(int AListID, TDBList& AList, const TDBFilter* AWhere) {
  if (cdbm_) cdbm_->RemoveList(AListID, AList, AWhere);
}
// -1 stands for no record with FindID.
int TDBM::FindList(int AListID, const TDBList& AList, int FindID) {
  return cdbm_ ? cdbm_->FindList(AListID, AList, FindID) : -1;
}
void TDBM::FreeList(int AListID, TDBList& AList) {
  if (cdbm_) cdbm_->FreeList(AListID, AList);
}
int TDBM::GetRecordsCount(int AListID) { return cdbm_ ? cdbm_->GetRecordsCount(AListID) : 0; }
TDBList TDBM::GetRecords(int AListID, int Limit, int Offset, const TDBFilter* AWhere, const std::string& AOrder) {
  return cdbm_ ? cdbm_->GetRecords(AListID, Limit, Offset, AWhere, AOrder) : TDBList{};
}
void TDBM::ClearCache(int AListID) {
  if (cdbm_) cdbm_->ClearCache(AListID);
}
std::string TDBM::BackupDatabase(const TServiceProgressEvent& Progress) {
  return cdbm_ ? cdbm_->BackupDatabase(Progress) : std::string();
}
void TDBM::RestoreDatabase(const std::string& BackupFile, const TServiceProgressEvent& Progress, bool DoClearBackup) {
  if (cdbm_) cdbm_->RestoreDatabase(BackupFile, Progress, DoClearBackup);
}
void TDBM::SetOnDateTimeFormat(TOnDateTimeFormat ODTF) {
  if (cdbm_) cdbm_->SetOnDateTimeFormat(std::move(ODTF));
}
TOnDateTimeFormat TDBM::GetOnDateTimeFormat() { return cdbm_ ? cdbm_->GetOnDateTimeFormat() : TOnDateTimeFormat{}; }
std::filesystem::path TDBM::BackupFolder() const { return cdbm_ ? cdbm_->BackupFolder() : std::filesystem::path{}; }
TPassFinger TDBM::GetPassFinger(int level) { return cdbm_ ? cdbm_->GetPassFinger(level) : TPassFinger{}; }
void TDBM::StorePassFinger(int level, const TPassFinger& finger) {
  if (cdbm_) cdbm_->StorePassFinger(level, finger);
}
TLogDataSet* TDBM::GetDataSet(int DataSetID) { return cdbm_ ? cdbm_->GetDataSet(DataSetID) : nullptr; }
void TDBM::ArchieveRecords(std::span<const int> AListIDs, int OlderThan, double FromDate, bool DoZip,
                           bool DoDelete, const TArchiveProgressEvent& Progress,
                           const TConfigData* AppConfig) {
  if (cdbm_) cdbm_->ArchieveRecords(AListIDs, OlderThan, FromDate, DoZip, DoDelete, Progress, AppConfig);
}

}  // namespace zk::db
