#pragma once
// The replay stream (".zrs") format: a recording is a set of part files, each
// a 160-byte main header followed by chunks (91-byte header, data, 4-byte
// trailer). All integers are little-endian; dates are date-times (days since
// 1899-12-30, local time, as a double). The records below are packed with
// fixed layouts and are read and written field by field (encode/decode).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/zlib_stream.h"
#include "data/gps/gps_records.h"
#include "storage/replay/md5.h"

namespace zk::replay {

// Sizes and limits of the format.
inline constexpr size_t kMainHeaderSize = 160;
inline constexpr size_t kChunkHeaderSize = 91;
inline constexpr size_t kChunkTrailerSize = 4;
inline constexpr size_t kChunkOverhead = kChunkHeaderSize + kChunkTrailerSize;  // 95
inline constexpr size_t kGpsSize = 55;
inline constexpr size_t kMaxFileNameChars = 123;
inline constexpr uint32_t kWriteVersion = 2;
inline constexpr uint32_t kFlagCompressed = 1;
inline constexpr size_t kScrambleBytes = 16;
// The largest device packet is about 26 KB; anything stored or inflated beyond
// this is damage, and is refused before any allocation.
inline constexpr size_t kMaxChunkData = 1024 * 1024;
inline constexpr uint64_t kDefaultPartSize = 1073741824ull;  // 1 GiB

// Chunk types (DataType).
inline constexpr int32_t kChunkDeviceInfo = -1;         // device information answer, 148 bytes
inline constexpr int32_t kChunkDeviceCalibration = -2;  // device calibration, 2192 bytes
inline constexpr int32_t kChunkIQ = 0;                  // I/Q sample packet payload
inline constexpr int32_t kChunkMPX = 2;                 // MPX sample packet payload
inline constexpr int32_t kChunkRSQ = 4;                 // signal-quality record
inline constexpr int32_t kChunkBandScan = 9;            // band-scan data block
inline constexpr size_t kDeviceInfoSize = 148;
inline constexpr size_t kDeviceCalibrationSize = 2192;

// The two salts of the identifier text. They are format constants of this
// program: the header salt makes the identifier, the scramble salt the XOR
// sequence. The scramble is obfuscation, not protection.
inline constexpr char kHeaderSalt[] = "ZkReplayHead";
inline constexpr char kScrambleSalt[] = "ZkReplayMask";
static_assert(sizeof(kHeaderSalt) == 13 && sizeof(kScrambleSalt) == 13);

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

#pragma pack(push, 1)

// The last GPS fix, as the GPS collector holds it.
struct TRSGPS {
  TUTCDateTime UTCDateTime;
  TGPSCoord Lat;
  TGPSCoord Lon;
  double Altitude = 0;
  int32_t Fix = 0;
  double Speed = 0;
  double HAccuracy = 0;

  void encode(uint8_t* p) const;
  static TRSGPS decode(const uint8_t* p);
};

struct TRSMainHeader {
  uint32_t Version = 0;
  uint8_t FileName[124] = {};  // length byte, then up to 123 bytes (Windows-1252)
  double TS = 0;
  uint8_t UID[16] = {};
  uint32_t Part = 0;
  int32_t MandatoryChunks = 0;

  void encode(uint8_t* p) const;
  static TRSMainHeader decode(const uint8_t* p);
  // The stored file name as raw 8-bit bytes (at most 123).
  std::string fileNameBytes() const;
  void setFileNameBytes(const std::string& bytes);
};

struct TRSChunkHeader {
  uint32_t OffsetToNext = 0;
  uint32_t Index = 0;
  int32_t DataType = 0;
  double TS = 0;
  double HRTS = 0;
  TRSGPS GPS;
  uint32_t Flags = 0;
  uint32_t DataLen = 0;

  void encode(uint8_t* p) const;
  static TRSChunkHeader decode(const uint8_t* p);
};

#pragma pack(pop)

static_assert(sizeof(TRSGPS) == kGpsSize);
static_assert(offsetof(TRSGPS, UTCDateTime) == 0);
static_assert(offsetof(TRSGPS, Lat) == 9);
static_assert(offsetof(TRSGPS, Lon) == 18);
static_assert(offsetof(TRSGPS, Altitude) == 27);
static_assert(offsetof(TRSGPS, Fix) == 35);
static_assert(offsetof(TRSGPS, Speed) == 39);
static_assert(offsetof(TRSGPS, HAccuracy) == 47);

static_assert(sizeof(TRSMainHeader) == kMainHeaderSize);
static_assert(offsetof(TRSMainHeader, Version) == 0);
static_assert(offsetof(TRSMainHeader, FileName) == 4);
static_assert(offsetof(TRSMainHeader, TS) == 128);
static_assert(offsetof(TRSMainHeader, UID) == 136);
static_assert(offsetof(TRSMainHeader, Part) == 152);
static_assert(offsetof(TRSMainHeader, MandatoryChunks) == 156);

static_assert(sizeof(TRSChunkHeader) == kChunkHeaderSize);
static_assert(offsetof(TRSChunkHeader, OffsetToNext) == 0);
static_assert(offsetof(TRSChunkHeader, Index) == 4);
static_assert(offsetof(TRSChunkHeader, DataType) == 8);
static_assert(offsetof(TRSChunkHeader, TS) == 12);
static_assert(offsetof(TRSChunkHeader, HRTS) == 20);
static_assert(offsetof(TRSChunkHeader, GPS) == 28);
static_assert(offsetof(TRSChunkHeader, Flags) == 83);
static_assert(offsetof(TRSChunkHeader, DataLen) == 87);

// ---- date-times and names ----------------------------------------------------

// True for a finite date-time from 0001-01-01 to 9999-12-31.
bool dateTimeInRange(double dt);
inline double dateTimeToMs(double dt) { return dt * 86400000.0; }

// The header's file name: the name part of a path (UTF-8), cut to its first
// 123 characters, in Windows-1252 ('?' for characters it lacks).
std::string headerFileName(const std::string& path);

// ---- identifier -------------------------------------------------------------

// The identifier text without its salt: the header's file name, the start
// time as "dd_mm_yyyy_hh_nn" ("dd_mmm_yyyy_hh_nn" with the locale's short
// month name for version 1 files) and the decimal version.
std::string identifierText(const TRSMainHeader& h);
T128BitDigest recordingUid(const TRSMainHeader& h);
T128BitDigest scrambleSequence(const TRSMainHeader& h);

// ---- chunk data -------------------------------------------------------------

// Chunk data is packed with a ZlibDeflater and unpacked with a ZlibInflater
// kept for the whole recording. inflateChunk throws FormatError when the data
// is damaged, incomplete or inflates to more than maxOut bytes.
void inflateChunk(ZlibInflater& inflater, const uint8_t* data, size_t size, std::vector<uint8_t>& out,
                  size_t maxOut = kMaxChunkData);
std::vector<uint8_t> deflateData(const uint8_t* data, size_t size);
void inflateData(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t maxOut = kMaxChunkData);
// XORs the first 16 bytes with the sequence when there are at least 16.
void scramble(uint8_t* data, size_t size, const T128BitDigest& seq);

// The chunk type's name for dumps and messages.
const char* chunkTypeName(int32_t type);

}  // namespace zk::replay
