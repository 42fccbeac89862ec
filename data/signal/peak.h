#pragma once
// A station found in a band scan (TPeak, also a 56-byte file record) and the
// RDS identity collected for it (TPeakInfo, stored as a byte blob).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/rds/rds_af.h"
#include "data/signal/history.h"

namespace zk {

class TPeakInfo {
 public:
  static constexpr size_t kPSMax = 8;
  static constexpr size_t kRTMax = 64;
  static constexpr size_t kFixedSize = 27;

  TPeakInfo() { Clear(); }
  void Clear();
  // Copies everything but REFID, texts cut to their limits.
  void Assign(const TPeakInfo& src);
  // The blob: little-endian, 27 + |PS| + |RTA| + |RTB| + 2 * |AF| bytes.
  std::vector<uint8_t> Save() const;
  // Reads a blob written by Save. A malformed blob (lengths beyond the
  // field limits or past the end of the data) is rejected: false, and the
  // object is left as it was. Bytes after the blob are not read.
  bool Load(const uint8_t* data, size_t size);

  // The texts as shown (UTF-8): the characters through the default code
  // table, since an identity keeps no code table of its own.
  std::string PSText() const;
  std::string RTAText() const;
  std::string RTBText() const;

  int32_t PI = -1;
  uint16_t PTY = 65535;
  uint8_t Stereo = 0;
  // The station's own RDS characters, one byte each (rds::RDSCodes), as the
  // single-byte texts of band files hold them; never UTF-8.
  std::string PS;
  std::string RTA;
  std::string RTB;
  rds::TAFList AF;  // frequency code byte, region byte
  int32_t REFID = 0;
};

// Natural alignment already gives the file layout (no padding anywhere), so
// the record needs no packing and its fields can be bound by reference.
struct TPeak {
  TPointF Value;           // grid-aligned frequency (kHz), level (dBuV)
  TPointF ValueUnAligned;  // measured frequency, level
  TPointF MinStart;        // valley before the peak
  TPointF MinEnd;          // valley after the peak
  TPointF Size;            // width, height above the lower valley
  uint8_t isManual = 0;
  uint8_t reserved[7] = {};
  TPeakInfo* Info = nullptr;  // identity, owned by the finder; 0 in files
};
using PPeak = TPeak*;
static_assert(sizeof(TPointF) == 8);
static_assert(sizeof(TPeak) == 56 && alignof(TPointF) == 4);
static_assert(offsetof(TPeak, Value) == 0 && offsetof(TPeak, ValueUnAligned) == 8 && offsetof(TPeak, MinStart) == 16 &&
              offsetof(TPeak, MinEnd) == 24 && offsetof(TPeak, Size) == 32 && offsetof(TPeak, isManual) == 40 &&
              offsetof(TPeak, reserved) == 41 && offsetof(TPeak, Info) == 48);

inline constexpr size_t kPeakRecordSize = 56;
// The file form of a peak: fields little-endian, unused bytes and the
// identity reference written as 0.
void WritePeakRecord(const TPeak& peak, uint8_t* out);
// Reads the fields of a file record (at least kPeakRecordSize bytes); the
// identity reference is not touched. False when the record is too short.
bool ReadPeakRecord(const uint8_t* data, size_t size, TPeak& peak);

}  // namespace zk
