#pragma once
// Ids, the settings cell and the time encoding shared by every database
// module and its callers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zk::db {

// Tables addressed by list id. Any other id is accepted and does nothing.
enum ListID : int {
  LIST_RDSRAWLOG = 1,
  LIST_PRESETREGIONS = 2,
  LIST_PRESETS = 3,
  LIST_VISUALVALUES = 4,
  LIST_LAYOUTS = 5,
  LIST_CHANGES = 6,
  LIST_SYSTEMEVENTS = 7,  // the CHANGES rows with DCID 256; archive only
  LIST_RDSSUMMARYLOG = 8,
  LIST_CAMPAIGNS = 9,
  LIST_TASKS = 10,
  LIST_CAMPAIGNLOG = 11,
  LIST_ACRDLOG = 12,
};

// The log viewer's datasets. Any other id gives no dataset.
enum DataSetID : int {
  DATASET_RDSRAWLOG = 1,
  DATASET_SYSTEMEVENTS = 2,
  DATASET_RDSSUMMARYLOG = 3,
  DATASET_CHANGES = 4,
  DATASET_CAMPAIGNLOG = 5,
  DATASET_ACRDLOG = 6,
};

// Rows of the CONFIG table, by CFGROLE. Roles 4 and 5 are unused.
enum ConfigRole : int {
  CFGROLE_SCHEMAVERSION = 1,  // VInt = schema version
  CFGROLE_CONFIGDATA = 2,     // the application settings record in VBlob
  CFGROLE_ANTENNA = 3,        // the antenna profile stream in VBlob
  CFGROLE_VISUALCONFIG = 6,   // the per-view settings record in VBlob
};

constexpr int kSchemaVersion = 10;

// Field types of ReadListDistinct, numbered as the data-access layer does.
enum class TFieldType : int { ftString = 1, ftInteger = 3 };

// One settings cell: the CONFIG row of one role. VBlob holds the payload
// uncompressed; the module compresses it on the way to the database.
class TDBConfig {
 public:
  explicit TDBConfig(int32_t roleId) : id_(roleId) {}
  int32_t ID() const { return id_; }

  void Clear() {
    VInt = 0;
    VInt64 = 0;
    VDouble = 0.0;
    VBlob.clear();
    VString.clear();
  }

  int32_t VInt = 0;          // DATAI
  int64_t VInt64 = 0;        // DATAI64
  double VDouble = 0.0;      // DATAD
  std::vector<uint8_t> VBlob;  // DATAB, uncompressed
  std::string VString;       // DATAS, UTF-8

 private:
  int32_t id_;
};

// Date-times are the application's days since 1899-12-30 (local wall
// clock, no zone conversion). The database stores signed milliseconds from
// 1899-12-31 00:00. The difference is kept signed so that a time before
// that day maps back to itself; every real time stamp is after it.
int64_t DT2DB(double dt);
double DB2DT(int64_t ms);

// Writes into DTS the user's text of DT (date part, time part or both), or
// the format pattern when AsFormat is set. Installed by the shell.
using TOnDateTimeFormat =
    std::function<void(double DT, bool WantDate, bool WantTime, bool AsFormat, std::string& DTS)>;

// One progress line of a backup or restore.
using TServiceProgressEvent = std::function<void(const std::string& AMessage)>;

// A row record of a list. Each list defines its own record type
// (storage/db/db_records.h).
struct TDBRecord {
  virtual ~TDBRecord() = default;
};
// Lists share their records: the raw-log cache hands out the records it
// holds, and a record stays valid for as long as any list holds it. Dropping
// a list releases what only it held. A null entry stands for no row.
using TDBList = std::vector<std::shared_ptr<TDBRecord>>;

}  // namespace zk::db
