/*
 * Builds and reads the byte records of group and campaign data files and the CSV lines of log
 * exports. Group records are fixed-size with little-endian numbers; campaign records are a stored
 * fixed part followed by a blob whose length the fixed part carries.
 */
#include "storage/files/log_file_formats.h"

#include <algorithm>
#include <cstring>

#include "core/endian.h"
#include "data/rds/rds_group_input.h"

namespace zk::files {

std::array<uint8_t, kGroupRecordSize> MakeGroupRecord(int64_t dtm, int32_t freq,
                                                      std::span<const uint8_t> group) {
  // Zero-initialised, so a group shorter than 24 bytes leaves zeros at its end; layout is bytes
  // 0-7 DTM, 8-11 FREQ, 12-35 group.
  std::array<uint8_t, kGroupRecordSize> r{};
  writeLE<int64_t>(r.data(), dtm);
  writeLE<int32_t>(r.data() + 8, freq);
  std::copy_n(group.begin(), std::min(group.size(), kGroupDataSize), r.begin() + 12);
  return r;
}

bool DecodeGroupRecord(std::string_view signature, std::span<const uint8_t> rec, TGroupFileRow& row) {
  const uint8_t* p = rec.data();
  if (signature == kGroupSignature && rec.size() == kGroupRecordSize) {
    row.DTM = readLE<int64_t>(p);
    row.FREQ = readLE<int32_t>(p + 8);
    std::copy_n(p + 12, kGroupDataSize, row.Group.begin());
    return true;
  }
  // Older 28-byte layout: DTM, four 32-bit slots whose low 16 bits are blocks A-D, then FREQ at
  // byte 24; row is reset since only parts of Group are set.
  if (signature == kGroupSignature2 && rec.size() == kGroupRecord2Size) {
    row = TGroupFileRow{};
    row.DTM = readLE<int64_t>(p);
    row.Group[2] = 2;  // group valid
    row.Group[7] = 0;  // no block errors
    std::array<uint16_t, 4> blocks{};
    for (size_t b = 0; b < 4; ++b) blocks[b] = uint16_t(readLE<uint32_t>(p + 8 + 4 * b) & 0xFFFF);
    rds::SetRawGroupBlocks(row.Group, blocks);
    row.FREQ = readLE<int32_t>(p + 24);
    return true;
  }
  return false;
}

std::vector<TGroupFileRow> ReadGroupRows(const TCustomDataFile& file) {
  std::vector<TGroupFileRow> rows;
  for (const auto& rec : file.Records()) {
    // Only records with the group ID are tried and undecodable ones dropped, so rows can be fewer
    // than records.
    if (rec->ID != kGroupRecordID) continue;
    TGroupFileRow row;
    if (DecodeGroupRecord(file.Signature, rec->Data, row)) rows.push_back(row);
  }
  return rows;
}

std::vector<uint8_t> MakeCampaignRecord(const TCDFCampaignRecordData& fixed,
                                        std::span<const uint8_t> cldata) {
  TCDFCampaignRecordData f = fixed;
  // The size comes from cldata, not from fixed, so the stored size matches the appended blob.
  f._clDataSize = int32_t(cldata.size());
  std::vector<uint8_t> out(TCDFCampaignRecordData::kStoredSize + cldata.size());
  f.store(out.data());
  std::copy(cldata.begin(), cldata.end(), out.begin() + TCDFCampaignRecordData::kStoredSize);
  return out;
}

bool ParseCampaignRecord(std::span<const uint8_t> rec, TCDFCampaignRecordData& fixed,
                         std::vector<uint8_t>& cldata) {
  if (rec.size() < TCDFCampaignRecordData::kStoredSize) return false;
  TCDFCampaignRecordData f = TCDFCampaignRecordData::load(rec.data());
  const size_t rest = rec.size() - TCDFCampaignRecordData::kStoredSize;
  // E.g. a record 10 bytes longer than the fixed part needs _clDataSize 10; the outputs are
  // assigned only on success.
  if (f._clDataSize < 0 || size_t(f._clDataSize) != rest) return false;
  fixed = f;
  cldata.assign(rec.begin() + TCDFCampaignRecordData::kStoredSize, rec.end());
  return true;
}

TGPSCoord CoordFromColumn(int64_t v) {
  uint8_t b[TGPSCoord::kSize] = {};
  // Byte 0 stays zero; bytes 1-8 hold the column little-endian.
  writeLE<int64_t>(b + 1, v);
  return TGPSCoord::load(b);
}

void AppendCsvLine(std::string& out, const std::vector<std::string>& values, std::string_view sep) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += sep;
    out += CsvQuote(values[i]);
  }
  out += "\r\n";
}

}  // namespace zk::files
