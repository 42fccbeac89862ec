#pragma once
// The record layouts of the two log data files built on the container:
// group data files (raw RDS groups) and campaign data files (campaign log
// rows), and the CSV text of a log.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_format.h"
#include "storage/files/custom_data_file.h"

namespace zk::files {

inline constexpr const char* kGroupSignature = "ZKGROUP3";
inline constexpr const char* kGroupSignature2 = "ZKGROUP2";
inline constexpr const char* kGroupSignature1 = "ZKGROUP1";
inline constexpr const char* kGroupExtension = "grp";
inline constexpr int32_t kGroupRecordID = 1;
inline constexpr size_t kGroupRecordSize = 36;   // DTM, FREQ, the 24-byte group record
inline constexpr size_t kGroupRecord2Size = 28;  // DTM, blocks A-D in 32-bit slots, FREQ
inline constexpr size_t kGroupDataSize = 24;

inline constexpr const char* kCampaignSignature = "CAMPAIGNDATA10.2";
inline constexpr const char* kCampaignExtension = "cgn";
inline constexpr int32_t kCampaignRecordID = 2;

// One raw RDS group as a group data file holds it.
struct TGroupFileRow {
  int64_t DTM = 0;   // ms since 1899-12-31 00:00 local
  int32_t FREQ = 0;  // kHz; 1 = the MPX input
  // byte 2 bit 1: group valid; byte 7: error codes (two bits per block, A
  // highest); bytes 8-15: blocks A-D, 16-bit little-endian.
  std::array<uint8_t, kGroupDataSize> Group{};
};

// A "ZKGROUP3" record. A stored group record shorter than 24 bytes is
// padded with zeros, a longer one cut to 24.
std::array<uint8_t, kGroupRecordSize> MakeGroupRecord(int64_t dtm, int32_t freq,
                                                      std::span<const uint8_t> group);

// One group data file record by the file's signature, whatever its id:
// "ZKGROUP3" 36-byte records as stored, "ZKGROUP2" 28-byte records turned
// into group records (valid bit set, no errors). False (row untouched) for
// "ZKGROUP1", any other signature, or a record of another size, so that a
// reader that keeps one slot per record never reads past a record's data.
bool DecodeGroupRecord(std::string_view signature, std::span<const uint8_t> rec, TGroupFileRow& row);

// The rows of a loaded group data file by the signature it was found with:
// "ZKGROUP3" 36-byte records, "ZKGROUP2" 28-byte records turned into group
// records (valid bit set, no errors), "ZKGROUP1" and any other kind no rows.
// Records of another ID or size are skipped.
std::vector<TGroupFileRow> ReadGroupRows(const TCustomDataFile& file);

// A campaign data file record: the stored fixed part with _clDataSize set to
// the blob's length, then the blob.
std::vector<uint8_t> MakeCampaignRecord(const TCDFCampaignRecordData& fixed, std::span<const uint8_t> cldata);
// Reads one record back; false when it is shorter than the fixed part or
// its blob size does not match what follows.
bool ParseCampaignRecord(std::span<const uint8_t> rec, TCDFCampaignRecordData& fixed,
                         std::vector<uint8_t>& cldata);

// The coordinate of a campaign log row as stored in the database (one 64-bit
// column) and as a TGPSCoord: compact 0, bytes 1-8 the column's value.
TGPSCoord CoordFromColumn(int64_t v);

// Appends one CSV line of the log exports: every value quoted by CsvQuote,
// values separated by sep (none after the last), the line ended by CR LF.
void AppendCsvLine(std::string& out, const std::vector<std::string>& values, std::string_view sep);

}  // namespace zk::files
