#pragma once
// The row records of the database lists, one type per list id, and the
// items of ReadListDistinct. Records own their texts and blobs, so a list is
// released by dropping it; lists share records (the raw-log cache hands out
// the records it holds, and they stay valid after the cache lets them go).
#include <cstdint>
#include <string>
#include <vector>

#include "data/gps/gps_records.h"
#include "data/rds/rds_af.h"
#include "storage/db/db_types.h"
#include "storage/files/custom_data_file.h"

namespace zk::db {

using files::TCampaignType;
using files::TTaskSwitchType;

// How a campaign task switches between frequencies, stored as its ordinal.
enum class TTaskSwitchMode : uint8_t { tsmNone = 0, tsmPIAF = 1, tsmAF = 2 };

// List 1, RDSRAWLOG: one received RDS group as the shell stores it.
struct TRDSRawLogRecord : TDBRecord {
  int32_t ID = 0;
  double DTC = 0.0;  // when the group was handed over
  double DTM = 0.0;  // when it went out (its time in the signal); a write without one stores the write's time
  int32_t VERSIONID = 0;  // read from the row; every write stores 1
  int32_t FREQ = 0;       // kHz; 1 is the MPX input
  std::vector<uint8_t> Data;  // DATAB
};

// List 2, PRESETREGIONS.
struct TPresetRegionRecord : TDBRecord {
  int32_t ID = 0;
  int32_t SubPos = 0;
  std::string Name;  // REGNAME
};

// List 3, PRESETS.
struct TPresetRecord : TDBRecord {
  int32_t ID = 0;
  int32_t RegID = 0;  // the region's ID
  int32_t SubPos = 0;
  std::string Name;   // PRENAME
  int32_t Freq = 0;   // kHz
};

// List 4, VISUALVALUES: one stored meter definition.
struct TVVBRecord : TDBRecord {
  int32_t ID = 0;
  double DTC = 0.0;
  double DTM = 0.0;
  int32_t VID = 0;  // read from VERSIONID; every write stores 2
  int32_t VVID = 0;  // the signal id
  std::string VVName;
  std::vector<uint8_t> Data;  // DATAB: the bytes of one stored meter value
};

// List 5, LAYOUTS: one node of a saved layout. Its DTC and DTM are stored
// as the caller gives them when the node is new.
struct TLayoutRecord : TDBRecord {
  int32_t ID = 0;
  int32_t PID = 0;  // PARENTID
  int32_t VID = 0;  // read from VERSIONID; every write stores 2
  double DTC = 0.0;
  double DTM = 0.0;
  int32_t LTYPE = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t WIDTH = 0;
  int32_t HEIGHT = 0;
  int32_t SUBPOS = 0;
  uint32_t FLAGS = 0;
  std::string LAYOUTNAME;
};

// Change codes of the change log (list 6).
inline constexpr int32_t kChangeText = 256;       // a system-log text, UTF-16LE
inline constexpr int32_t kChangeFrequency = 257;  // Integer: kHz, or 1 for the MPX input

// List 6, CHANGES: one data change or system event.
struct TChangeRecord : TDBRecord {
  int32_t ID = 0;
  double DTC = 0.0;
  double DTM = 0.0;
  int32_t DCID = 0;  // the change code
  std::vector<uint8_t> Data;  // DCDATA
};

// List 8, RDSSUMMARYLOG.
struct TRDSSummaryRecord : TDBRecord {
  int32_t ID = 0;
  double DTC = 0.0;
  double DTM = 0.0;
  int32_t Version = 0;  // not stored: every write stores VERSIONID 1
  int32_t Flags = 0;
  int32_t Freq = 0;
  int32_t PI = 0;
  int32_t TP = 0;
  int32_t TA = 0;
  int32_t MS = 0;
  int32_t PTY = 0;
  std::string PS;
  int32_t DI[4] = {0, 0, 0, 0};
  std::string RTA;
  std::string RTB;
  int32_t CTDate = 0;
  int32_t CTTime = 0;
  rds::TAFList AF;  // stored as the entries' bytes, 2 per entry
};

// List 9, CAMPAIGNS. A new campaign's SUBPOS comes from the database (its
// own ID); writing an existing one stores the SUBPOS it carries.
struct TCampaignRecord : TDBRecord {
  int32_t ID = 0;
  int32_t SUBPOS = 0;  // CSUBPOS
  std::string CMPNAME;
  TCampaignType CMPTYPE = TCampaignType::cmptNone;
};

// List 10, TASKS. A task's frequency is unique within its campaign; deleting
// the campaign deletes its tasks.
struct TCampaignTaskRecord : TDBRecord {
  int32_t ID = 0;
  int32_t CMPID = 0;  // the owning campaign's ID
  int32_t FREQ = 0;   // kHz
  int32_t TSUBPOS = 0;
  std::string TASKNAME;
  int32_t OBSERVE = 0;
  TTaskSwitchMode SWITCHMODE = TTaskSwitchMode::tsmNone;
};

// List 11, CAMPAIGNLOG.
struct TCampaignLogRecord : TDBRecord {
  int32_t ID = 0;
  double DTC = 0.0;
  double DTM = 0.0;
  // Each column holds the coordinate's bytes 1-8 as one little-endian
  // signed 64-bit value; reading leaves compact 0.
  TGPSCoord G_LAT;
  TGPSCoord G_LON;
  std::string CNAME;
  std::string CIDENT;
  TCampaignType CTYPE = TCampaignType::cmptNone;
  std::string TNAME;
  int32_t TFREQ = 0;
  int32_t TOBSERVE = 0;
  TTaskSwitchType TSWTYPE = TTaskSwitchType::tswtNone;
  int32_t TSWFROM = 0;
  double CFG_LEVEL = 0.0;  // the column has single precision
  int32_t CFG_BUFF = 0;
  int32_t CLID = 0;
  std::vector<uint8_t> CLDATA;
};

// List 12, ACRDLOG: one watermark detection.
struct TACRDLOGRecord : TDBRecord {
  int32_t ID = 0;
  double DTC = 0.0;
  double DTM = 0.0;
  int32_t VID = 0;  // every write stores VERSIONID 1
  int32_t FREQ = 0;  // kHz; 1 is the MPX input
  int32_t MessageID = 0;
  std::string Status;
  std::string CID;
  std::string Tech;
  double TimeStamp = 0.0;  // TS
  uint64_t RefTime = 0;    // REFTIME, stored bit for bit in a signed column
  int32_t Offset = 0;      // TMOFFSET
};

// One entry of a filter list built by ReadListDistinct.
struct TValueObject : TDBRecord {
  explicit TValueObject(std::string value) : Value(std::move(value)) {}
  std::string Value;
  std::string DisplayValue;
  int32_t Flag = 0;
};

}  // namespace zk::db
