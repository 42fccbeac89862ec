#pragma once
// The general file container: an ordered list of typed records (an ID and a
// block of bytes) saved behind a text signature as one zlib stream.
//
//   file:  signature bytes, then a zlib stream of the body
//   body:  signature bytes, record count (u32 LE), then per record
//          ID (i32 LE), DataSize (i32 LE), DataSize bytes
//
// The container gives the records no meaning; each file kind's owner does.
// Loading treats the bytes as untrusted: the body is inflated up to a cap,
// every count and size is checked against what remains before anything is
// allocated, and the records are replaced only when the whole body parsed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/gps/gps_records.h"

namespace zk::files {

// A body that inflates but does not parse (short, or sizes that do not fit).
class DataFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TCustomFileRecord {
  int32_t ID = 0;
  std::vector<uint8_t> Data;  // owned; empty when DataSize is 0
  int32_t DataSize() const { return static_cast<int32_t>(Data.size()); }
};

class TCustomDataFile;
using TDataFileProgressEvent = std::function<void(TCustomDataFile& Sender, int32_t NumRecords, int32_t RecNum)>;

class TCustomDataFile {
 public:
  // The body of a real file is a few megabytes; anything that inflates
  // beyond this is refused as damage.
  static constexpr size_t kDefaultMaxBody = size_t(1) << 30;
  // Signature discovery reads at most this many bytes.
  static constexpr size_t kMaxSignatureScan = 256;

  TCustomDataFile() = default;
  // Sig and Ext are the system code page's 8-bit texts.
  TCustomDataFile(std::string Sig, std::string Ext) : Signature(std::move(Sig)), Extension(std::move(Ext)) {}
  virtual ~TCustomDataFile() = default;
  TCustomDataFile(const TCustomDataFile&) = delete;
  TCustomDataFile& operator=(const TCustomDataFile&) = delete;

  // Empty: loading takes the signature from the file.
  std::string Signature;
  // The file kind's usual extension, for the owner; the container never reads it.
  std::string Extension;
  TDataFileProgressEvent OnProgress;

  int32_t RecCount() const { return static_cast<int32_t>(records_.size()); }
  const std::vector<std::unique_ptr<TCustomFileRecord>>& Records() const { return records_; }

  void Clear() { records_.clear(); }
  // Appends a record with ID 0 and no data; the caller fills it.
  virtual TCustomFileRecord* AddRecord();
  // Appends a record holding a copy of data.
  virtual TCustomFileRecord* AddRecord(int32_t ID, std::span<const uint8_t> data);
  // Removes Rec when it is one of ours; otherwise nothing.
  void DelRecord(const TCustomFileRecord* Rec);
  // Swaps the places of two distinct records of ours; otherwise nothing.
  void ExchangeRecord(const TCustomFileRecord* Rec1, const TCustomFileRecord* Rec2);
  // nullptr outside 0..RecCount-1.
  TCustomFileRecord* GetRecord(int32_t Index) const;
  TCustomFileRecord* FindRecordByID(int32_t ID) const;
  // The record whose data block starts at Data.
  TCustomFileRecord* FindRecordByData(const uint8_t* Data) const;
  // Every record with ID, in list order; the container keeps owning them.
  std::vector<TCustomFileRecord*> FindRecordsByID(int32_t ID) const;

  // Replaces the whole of S with the file's bytes.
  virtual void SaveToStream(std::vector<uint8_t>& S);
  // Writes the file under a temporary name, flushes it to disk and renames
  // it over FileName, so a failure never leaves a half-written file there.
  // Throws zk::FileError with the operating system's text.
  virtual void SaveToFile(const std::string& FileName);

  // True when records were loaded; false when the signature did not match,
  // outside or inside the body (the records are then untouched). A body that
  // is not a zlib stream, inflates beyond maxBody or does not parse throws
  // (ZlibError, DataFileError), also leaving the records untouched.
  virtual bool LoadFromStream(std::span<const uint8_t> S, size_t maxBody = kDefaultMaxBody);
  // Throws zk::FileError when the file cannot be read, and DataFileError
  // naming the file and what is wrong with it (in a user's words) when it
  // is damaged or cut short.
  virtual bool LoadFromFile(const std::string& FileName, size_t maxBody = kDefaultMaxBody);

 private:
  std::vector<std::unique_ptr<TCustomFileRecord>> records_;
};

// Record 15 of a band data file ("BANDANALYZE4"): the scan's range and where
// and when it ran.
#pragma pack(push, 1)
struct TScanInfo {
  static constexpr size_t kSize = 42;
  int32_t Ver = 0;
  int32_t Start = 0;
  int32_t Stop = 0;
  int32_t Step = 0;
  double Time = 0.0;  // days since 1899-12-30
  TGPSCoord Lat;
  TGPSCoord Lon;

  void store(uint8_t* p) const;
  static TScanInfo load(const uint8_t* p);
};
#pragma pack(pop)
static_assert(sizeof(TScanInfo) == 42);
static_assert(offsetof(TScanInfo, Ver) == 0);
static_assert(offsetof(TScanInfo, Start) == 4);
static_assert(offsetof(TScanInfo, Stop) == 8);
static_assert(offsetof(TScanInfo, Step) == 12);
static_assert(offsetof(TScanInfo, Time) == 16);
static_assert(offsetof(TScanInfo, Lat) == 24);
static_assert(offsetof(TScanInfo, Lon) == 33);

// Campaign type and task switch type as stored in one byte.
enum class TCampaignType : uint8_t { cmptNone = 0, cmptFreq = 1, cmptPI = 2 };
enum class TTaskSwitchType : uint8_t { tswtNone = 0, tswtBandScan = 1, tswtAF = 2, tswtPILost = 3, tswtRFLow = 4 };

// A zero-terminated UTF-16 text of fixed size inside a packed record, kept
// as its little-endian bytes so it has no alignment of its own.
template <size_t Units>
struct TFixedUtf16 {
  uint8_t bytes[2 * Units] = {};

  // Stores utf8 cut to Units - 1 code units (never inside a surrogate pair);
  // the rest is zeros.
  void Set(std::string_view utf8);
  // The text up to the terminator (or all units when there is none).
  std::string Get() const;
  char16_t Unit(size_t i) const { return char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)); }
};

// The fixed part of one campaign data file record. In a file only the first
// kStoredSize bytes are written (the pointer slot as zeros), followed by the
// event's data blob.
#pragma pack(push, 1)
struct TCDFCampaignRecordData {
  static constexpr size_t kSize = 1604;
  static constexpr size_t kStoredSize = 1600;
  static constexpr size_t kTextUnits = 256;  // 255 characters and the terminator

  int64_t DTM = 0;  // ms since 1899-12-31 00:00 local
  TGPSCoord G_LAT;
  TGPSCoord G_LON;
  TFixedUtf16<kTextUnits> CNAME;
  TFixedUtf16<kTextUnits> CIDENT;
  TCampaignType CTYPE = TCampaignType::cmptNone;
  TFixedUtf16<kTextUnits> TNAME;
  int32_t TFREQ = 0;  // kHz (or the PI code in a PI campaign)
  int32_t TOBSERVE = 0;
  TTaskSwitchType TSWTYPE = TTaskSwitchType::tswtNone;
  int32_t TSWFROM = 0;
  double CFG_LEVEL = 0.0;
  int32_t CFG_BUFF = 0;
  int32_t CLID = 0;
  int32_t _clDataSize = 0;
  const uint8_t* CLDATA = nullptr;  // in memory only

  // The stored 1600 bytes, little-endian field by field.
  void store(uint8_t* p) const;
  // Reads the stored 1600 bytes; CLDATA stays null. Texts without a
  // terminator are cut at their last unit.
  static TCDFCampaignRecordData load(const uint8_t* p);
};
#pragma pack(pop)
static_assert(sizeof(void*) == 8, "the record's memory layout assumes 64-bit pointers");
static_assert(sizeof(TCDFCampaignRecordData) == 1604);
static_assert(offsetof(TCDFCampaignRecordData, DTM) == 0);
static_assert(offsetof(TCDFCampaignRecordData, G_LAT) == 8);
static_assert(offsetof(TCDFCampaignRecordData, G_LON) == 17);
static_assert(offsetof(TCDFCampaignRecordData, CNAME) == 26);
static_assert(offsetof(TCDFCampaignRecordData, CIDENT) == 538);
static_assert(offsetof(TCDFCampaignRecordData, CTYPE) == 1050);
static_assert(offsetof(TCDFCampaignRecordData, TNAME) == 1051);
static_assert(offsetof(TCDFCampaignRecordData, TFREQ) == 1563);
static_assert(offsetof(TCDFCampaignRecordData, TOBSERVE) == 1567);
static_assert(offsetof(TCDFCampaignRecordData, TSWTYPE) == 1571);
static_assert(offsetof(TCDFCampaignRecordData, TSWFROM) == 1572);
static_assert(offsetof(TCDFCampaignRecordData, CFG_LEVEL) == 1576);
static_assert(offsetof(TCDFCampaignRecordData, CFG_BUFF) == 1584);
static_assert(offsetof(TCDFCampaignRecordData, CLID) == 1588);
static_assert(offsetof(TCDFCampaignRecordData, _clDataSize) == 1592);
static_assert(offsetof(TCDFCampaignRecordData, CLDATA) == 1596);

}  // namespace zk::files
