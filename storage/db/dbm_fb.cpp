#include "storage/db/dbm_fb.h"

#include "storage/db/log_fields.h"

#include <fcntl.h>
#include <stdio.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <regex>

#include "storage/db/db_schema.h"
#include "storage/db/fb_services.h"
#include "core/datetime.h"
#include "core/zlib_stream.h"

namespace zk::db {

namespace fs = std::filesystem;

namespace {

// Renames without ever replacing an existing file. Returns an empty string on
// success, otherwise the reason.
std::string moveNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return std::strerror(err);
  // The file system cannot refuse atomically; check first instead.
  std::error_code ec;
  if (fs::exists(to, ec)) return "target exists";
  fs::rename(from, to, ec);
  return ec ? ec.message() : std::string();
}

bool sameContent(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const auto sa = fs::file_size(a, ec);
  if (ec) return false;
  const auto sb = fs::file_size(b, ec);
  if (ec || sa != sb) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (fa && fb) {
    fa.read(ba.data(), std::streamsize(ba.size()));
    fb.read(bb.data(), std::streamsize(bb.size()));
    if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), size_t(fa.gcount())) != 0) return false;
  }
  return fa.eof() && fb.eof();
}

// Copies a closed file and reads both back to be sure the copy is whole.
// Never overwrites. Returns an empty string on success.
std::string copyVerified(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::copy_file(from, to, fs::copy_options::none, ec)) return ec ? ec.message() : "copy failed";
  if (!sameContent(from, to)) return "the copy differs from the original";
  return {};
}

// What the engine said, without the statement that met it.
std::string engineTextOf(const DbError& e) {
  if (const auto* c = dynamic_cast<const DbConfigReadError*>(&e)) return c->engineText();
  if (const auto* f = dynamic_cast<const fb::FbError*>(&e); f && !f->engineText().empty()) return f->engineText();
  return e.what();
}

bool isParkedName(const std::string& name) {
  static const std::regex re("~ZK2TMP_[0-9]{17}_zk2\\.fdb");
  return std::regex_match(name, re);
}

}  // namespace

TDBMFB::TDBMFB(fs::path dataFolder, Options options) : dataFolder_(std::move(dataFolder)), opt_(std::move(options)) {
  fb::ensureLockFolder();
}

TDBMFB::~TDBMFB() {
  try {
    conn_.close();
  } catch (const std::exception& e) {
    log(std::string("closing the database: ") + e.what());
  }
  cleanUpTempFiles();
}

std::chrono::system_clock::time_point TDBMFB::now() const {
  return opt_.now ? opt_.now() : std::chrono::system_clock::now();
}

void TDBMFB::log(const std::string& msg) const {
  if (opt_.log)
    opt_.log(msg);
  else
    std::cerr << "database: " << msg << '\n';
}

std::string TDBMFB::FormatStamp(std::chrono::system_clock::time_point t, bool withSeparators) {
  std::string s = FileNameStamp(LocalDateTimeOf(t));  // ddmmyyyy_hhnnss_zzz
  if (!withSeparators) std::erase(s, '_');
  return s;
}

fb::Attachment& TDBMFB::Connection() {
  requireOpen("the connection");
  return conn_;
}

void TDBMFB::requireOpen(const char* what) const {
  if (!conn_.isOpen()) throw DbError(std::string(what) + ": the database is not open");
}

void TDBMFB::ServiceProgress(const std::string& line) {
  if (serviceProgress_) serviceProgress_(line);
}

// ---------------------------------------------------------------- open/close

void TDBMFB::createDatabase() {
  // Build under a working name and move it into place only when complete, so
  // an interrupted first start never leaves a half-built database behind.
  const fs::path tmp = ConfFolder() / (std::string(kFileName) + ".new");
  std::error_code ec;
  fs::remove(tmp, ec);
  try {
    // The many small DDL commits need not each wait for the disk: a file
    // that is not complete is never used. Forced writes go on at the end.
    fb::Attachment att = fb::Attachment::create(tmp, 4096, false);
    BuildSchema(att);
    att.close();
    fb::Attachment::open(tmp, true).close();
  } catch (...) {
    fs::remove(tmp, ec);
    throw;
  }
  if (auto err = moveNoReplace(tmp, DatabasePath()); !err.empty()) {
    fs::remove(tmp, ec);
    throw DbError("creating " + DatabasePath().string() + ": " + err);
  }
}

void TDBMFB::attach() {
  try {
    conn_ = fb::Attachment::open(DatabasePath());
  } catch (const fb::FbError& e) {
    if (e.alreadyOpened())
      throw DbInUseError("database in use by another instance of the program (" + DatabasePath().string() + ")");
    throw;
  }
}

int TDBMFB::readVersion() {
  // A file without the settings table is no database of ours: version 0.
  if (!RelationExists(conn_, "CONFIG")) return 0;
  TDBConfig cell(CFGROLE_SCHEMAVERSION);
  ReadConfig(&cell);  // throws when the cell is there but unreadable
  return cell.VInt;
}

void TDBMFB::checkAndUpgrade() {
  try {
    foundVersion_ = readVersion();
  } catch (const DbError& e) {
    // A version that cannot be read is damage, not an old schema: taking it
    // for version 0 would move the whole file aside at close and let the
    // session's logs go with it. Close without writing and leave it where
    // it is.
    const std::string text = engineTextOf(e);
    foundVersion_ = 0;
    compatible_ = false;
    try {
      conn_.close();
    } catch (const std::exception& e2) {
      log(std::string("closing the damaged database: ") + e2.what());
    }
    throw DbDamagedError(DatabasePath().string(), text);
  }
  opened_ = true;
  compatible_ = (foundVersion_ == kSchemaVersion);
  if (!compatible_) compatible_ = TryDBConvert(foundVersion_, kSchemaVersion);
  // Files made before the log indexes existed get them here, once; they add
  // nothing a program without them would trip over, so the version stays.
  // An incompatible file is left alone: it is moved aside at close.
  if (compatible_ && conn_.isOpen()) {
    const int made = EnsureLogIndexes(conn_, [this](const std::string& m) { log(m); });
    if (made > 0) log("created " + std::to_string(made) + " log indexes in " + DatabasePath().string());
  }
}

void TDBMFB::OpenDB() {
  if (conn_.isOpen()) return;
  compatible_ = false;
  foundVersion_ = 0;
  std::error_code ec;
  fs::create_directories(ConfFolder(), ec);
  if (ec) throw DbError("creating " + ConfFolder().string() + ": " + ec.message());
  if (!fs::exists(DatabasePath())) createDatabase();
  attach();
  checkAndUpgrade();
  // An incompatible database stays open until CloseDB.
  if (!conn_.isOpen()) attach();
}

bool TDBMFB::TryDBConvert(int ASrcVer, int ADstVer) {
  if (ASrcVer == ADstVer) return false;
  conn_.close();
  if (!(ASrcVer == 9 && ADstVer == 10)) return false;

  std::error_code ec;
  fs::create_directories(BackupFolder(), ec);
  const fs::path copy = BackupFolder() / (std::string(kFileName) + ".iv" + FormatStamp(now(), true) + ".bak");
  if (auto err = copyVerified(DatabasePath(), copy); !err.empty()) {
    log("not upgrading " + DatabasePath().string() + ": no copy could be made in " + BackupFolder().string() + " (" +
        err + ")");
    return false;
  }
  try {
    attach();
  } catch (const std::exception& e) {
    log(std::string("not upgrading: ") + e.what());
    return false;  // nothing was changed
  }
  try {
    UpgradeSchema9To10(conn_);
    if (const int v = readVersion(); v != ADstVer)
      throw DbError("the schema version reads " + std::to_string(v) + " after the upgrade");
    return true;
  } catch (const std::exception& e) {
    log(std::string("upgrading the database from version 9 failed: ") + e.what());
  }
  // Put the copy back, so a failed upgrade leaves the file as it was.
  try {
    conn_.close();
  } catch (const std::exception& e) {
    log(std::string("closing after the failed upgrade: ") + e.what());
  }
  const fs::path back = ConfFolder() / (std::string(kFileName) + ".restoring");
  fs::remove(back, ec);
  std::string err = copyVerified(copy, back);
  if (err.empty()) {
    fs::rename(back, DatabasePath(), ec);
    if (ec) err = ec.message();
  }
  if (!err.empty())
    log("the database could not be put back after the failed upgrade (" + err + "); its copy is " + copy.string());
  return false;
}

void TDBMFB::CloseDB() {
  ClearCache(LIST_RDSRAWLOG);
  try {
    conn_.close();
  } catch (const std::exception& e) {
    log(std::string("closing the database: ") + e.what());
  }
  if (!opened_) return;
  opened_ = false;
  if (compatible_) return;
  // A database we cannot use is moved aside whole (never deleted), so the
  // next start begins with an empty one and nothing is lost.
  std::error_code ec;
  fs::create_directories(BackupFolder(), ec);
  const fs::path aside = BackupFolder() / (std::string(kFileName) + ".iv" + FormatStamp(now(), true) + ".bak");
  if (auto err = moveNoReplace(DatabasePath(), aside); !err.empty())
    log("the incompatible database " + DatabasePath().string() + " was left in place: " + err);
  else
    log("the incompatible database was moved to " + aside.string());
}

// ---------------------------------------------------------------- settings cells

void TDBMFB::ReadConfig(TDBConfig* DBC) {
  if (!DBC) return;
  DBC->Clear();
  requireOpen("reading settings");
  fb::Blob packed;
  try {
    fb::Transaction tr(conn_);
    {
      fb::Statement s(tr, "SELECT DATAI, DATAI64, DATAD, DATAS, DATAB FROM CONFIG WHERE CFGROLE = ? ORDER BY ID");
      s.set(0, int64_t(DBC->ID()));
      s.execute();
      while (s.next()) {  // the last row read wins
        DBC->VInt = int32_t(s.getInt(0));
        DBC->VInt64 = s.getInt(1);
        DBC->VDouble = s.getDouble(2);
        DBC->VString = s.getString(3);
        packed = s.getBlob(4, kMaxConfigBytes);
      }
    }
    tr.commit();
  } catch (const DbError& e) {
    // Unlike a missing cell (defaults, no error), a cell the engine cannot
    // read tells of damage the caller has to hear of. The cell still holds
    // its defaults for a caller that goes on.
    DBC->Clear();
    throw DbConfigReadError(DBC->ID(), engineTextOf(e));
  }
  if (packed.empty()) return;
  try {
    DBC->VBlob = DecompressStream(packed, kMaxConfigBytes);
  } catch (const ZlibError& e) {
    DBC->VBlob.clear();
    log("settings cell of role " + std::to_string(DBC->ID()) + " is damaged (" + e.what() + "); its defaults apply");
  }
}

std::unique_ptr<TDBConfig> TDBMFB::CreateConfig(int32_t DBCID) {
  // For callers that only want a value: an unreadable cell gives its
  // defaults and is logged. ReadConfig reports it.
  auto cell = std::make_unique<TDBConfig>(DBCID);
  try {
    ReadConfig(cell.get());
  } catch (const DbConfigReadError& e) {
    log(std::string(e.what()) + "; its defaults apply");
  }
  return cell;
}

void TDBMFB::WriteConfig(const TDBConfig* DBC) {
  if (!DBC) return;
  requireOpen("writing settings");
  const fb::Blob packed = CompressStream(DBC->VBlob);
  fb::Transaction tr(conn_);
  bool found = false;
  {
    fb::Statement s(tr, "SELECT ID FROM CONFIG WHERE CFGROLE = ?");
    s.set(0, int64_t(DBC->ID()));
    s.execute();
    found = s.next();
  }
  if (!found) {
    fb::Statement s(tr, "INSERT INTO CONFIG (CFGROLE) VALUES (?) RETURNING ID");
    s.set(0, int64_t(DBC->ID()));
    s.execute();
  }
  {
    fb::Statement s(tr, "UPDATE CONFIG SET DATAI = ?, DATAI64 = ?, DATAD = ?, DATAB = ?, DATAS = ? WHERE CFGROLE = ?");
    s.set(0, int64_t(DBC->VInt));
    s.set(1, DBC->VInt64);
    s.set(2, DBC->VDouble);
    s.setBlob(3, packed);
    s.set(4, DBC->VString);
    s.set(5, int64_t(DBC->ID()));
    s.execute();
  }
  tr.commit();
}

// ---------------------------------------------------------------- backup and restore

std::string TDBMFB::BackupDatabase(const TServiceProgressEvent& Progress) {
  const bool wasOpen = conn_.isOpen();
  conn_.close();
  auto reopen = [&] {
    if (!wasOpen) return;
    try {
      attach();
    } catch (const std::exception& e) {
      log(std::string("reopening after the backup: ") + e.what());
    }
  };
  std::error_code ec;
  fs::create_directories(BackupFolder(), ec);
  const fs::path name = BackupFolder() / (std::string(kFileName) + "." + FormatStamp(now(), true) + ".bak");
  if (fs::exists(name)) {
    reopen();
    throw DbError("backup file " + name.string() + " exists already");
  }
  serviceProgress_ = Progress;
  try {
    fb::nbackup(DatabasePath(), name, [this](const std::string& l) { ServiceProgress(l); });
  } catch (...) {
    serviceProgress_ = nullptr;
    fs::remove(name, ec);  // a partial backup is of no use
    // The database file itself is untouched: keep working with it.
    reopen();
    throw;
  }
  serviceProgress_ = nullptr;
  if (wasOpen) attach();
  return name.string();
}

void TDBMFB::RestoreDatabase(const std::string& BackupFile, const TServiceProgressEvent& Progress,
                             bool /*DoClearBackup*/) {
  if (!fs::is_regular_file(BackupFile)) throw DbError("restore: no backup file " + BackupFile);
  const bool wasOpen = conn_.isOpen();
  conn_.close();
  ClearCache(LIST_RDSRAWLOG);  // its rows may not exist in the restored file
  const fs::path live = DatabasePath();
  const std::string parkName = std::string(kParkPrefix) + FormatStamp(now(), false) + "_" + kFileName;
  const fs::path parked = ConfFolder() / parkName;

  // Park the live database. If that fails nothing has changed: stop here.
  if (auto err = moveNoReplace(live, parked); !err.empty()) {
    if (wasOpen) attach();
    throw DbError("restore aborted: the database could not be moved aside to " + parked.string() + " (" + err + ")");
  }

  serviceProgress_ = Progress;
  try {
    fb::nrestore(live, BackupFile, [this](const std::string& l) { ServiceProgress(l); });
  } catch (const std::exception& e) {
    serviceProgress_ = nullptr;
    std::string msg = "restore from " + BackupFile + " failed: " + e.what();
    std::error_code ec;
    fs::remove(live, ec);  // whatever the service left half-built
    if (auto err = moveNoReplace(parked, live); !err.empty())
      throw DbError(msg + "; the database could not be moved back (" + err + ") and is kept as " + parked.string());
    if (wasOpen) {
      try {
        attach();
      } catch (const std::exception& e2) {
        msg += std::string("; reopening it failed: ") + e2.what();
      }
    }
    throw DbError(msg + "; the database was put back unchanged");
  }
  serviceProgress_ = nullptr;

  std::error_code ec;
  fs::create_directories(BackupFolder(), ec);
  if (auto err = moveNoReplace(parked, BackupFolder() / parkName); !err.empty()) {
    log("the replaced database stays at " + parked.string() + " (" + err + ")");
    strayParked_.insert(parked);
  }
  if (wasOpen) {
    attach();
    checkAndUpgrade();
    if (!conn_.isOpen()) attach();
  }
}

void TDBMFB::requireCompatibleForLogs(int listID) const {
  if (compatible_) return;
  throw DbNotCompatibleError("log rows of list " + std::to_string(listID) + " are not written: the database " +
                             DatabasePath().string() + " has schema version " + std::to_string(foundVersion_) +
                             ", not " + std::to_string(kSchemaVersion) + ", and is moved aside when it is closed");
}

void TDBMFB::cleanUpTempFiles() {
  // Only our own generated names, only in our own folders, no recursion.
  std::error_code ec;
  if (fs::is_directory(BackupFolder(), ec)) {
    for (const auto& e : fs::directory_iterator(BackupFolder(), ec)) {
      std::error_code ec2;
      if (e.is_regular_file(ec2) && isParkedName(e.path().filename().string())) fs::remove(e.path(), ec2);
    }
  }
  for (const auto& p : strayParked_) {
    std::error_code ec2;
    if (p.parent_path() == ConfFolder() && isParkedName(p.filename().string()) && fs::exists(DatabasePath(), ec2))
      fs::remove(p, ec2);
  }
}

// ---------------------------------------------------------------- lists, datasets, archive

void TDBMFB::notAvailable(const char* what) const {
  throw DbError(std::string(what) + " is not available in this build of the database module");
}

TLogDataSet* TDBMFB::GetDataSet(int DataSetID) {
  if (DataSetID < DATASET_RDSRAWLOG || DataSetID > DATASET_ACRDLOG) return nullptr;
  auto& ds = dataSets_[size_t(DataSetID - 1)];
  if (!ds) {
    ds = std::make_unique<TLogDataSet>(DataSetID, [this]() -> fb::Attachment& { return Connection(); });
    InstallLogFields(*ds, [this] { return odtf_; }, NumberLocale::from(UserFormatSettings()));
  }
  return ds.get();
}
bool TDBMFB::LogFileExists(const TFileNameInfo&, int, double) { notAvailable("LogFileExists"); }
void TDBMFB::SaveLogFile(const std::string&, double, std::span<const uint8_t>) { notAvailable("SaveLogFile"); }
std::string TDBMFB::ArchieveLogs(int, double, const TNotifyEvent&) { notAvailable("ArchieveLogs"); }
std::string TDBMFB::DeleteAndArchieveLogs(const std::vector<int>&, const TNotifyEvent&) {
  notAvailable("DeleteAndArchieveLogs");
}

}  // namespace zk::db
