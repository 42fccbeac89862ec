/*
 * Writes and reads a band scan as records of the general container. Fill clears the container and
 * appends the records in a fixed order: the sweep points, the smoothed points, the scan peaks, the
 * info rows, and then one description. addPeak writes an identity record right after any peak that
 * has one. Points and Peaks read the records back and skip any record whose size or content does
 * not fit. Peaks drops info rows that repeat a scan peak's frequency and then attaches each
 * identity by matching its REFID to a peak's X.
 */
#include "storage/files/band_data_file.h"

#include <cmath>

#include "core/endian.h"

namespace zk::files {

namespace {
constexpr size_t kPointSize = 16;
}  // namespace

void TBandDataFile::addPeak(TBandRecordID id, const TPeak& peak) {
  uint8_t rec[kPeakRecordSize];
  WritePeakRecord(peak, rec);
  AddRecord(id, rec);
  if (!peak.Info) return;
  TPeakInfo info;
  info.Assign(*peak.Info);
  // Trunc, as the reader matches it against the peak's X.
  info.REFID = static_cast<int32_t>(std::trunc(peak.Value.X));
  AddRecord(brPeakInfo, info.Save());
}

void TBandDataFile::Fill(std::span<const TBandPoint> scan, std::span<const TBandPoint> smooth,
                         std::span<const TPeak* const> scanPeaks, std::span<const TPeak* const> infoRows,
                         const TScanInfo& scanInfo) {
  Clear();
  Signature = kBandDataSignature;
  Extension = kBandDataExtension;
  auto addPoints = [this](TBandRecordID id, std::span<const TBandPoint> pts) {
    uint8_t rec[kPointSize];
    for (const TBandPoint& p : pts) {
      // X goes in bytes 0 to 7 and Y in bytes 8 to 15, so each point fills kPointSize; Points
      // reads this same layout back.
      writeLE<double>(rec, p.X);
      writeLE<double>(rec + 8, p.Y);
      AddRecord(id, rec);
    }
  };
  addPoints(brScanPoint, scan);
  addPoints(brSmoothPoint, smooth);
  for (const TPeak* p : scanPeaks)
    if (p) addPeak(brScanPeak, *p);
  for (const TPeak* p : infoRows)
    if (p) addPeak(brInfoRow, *p);
  TScanInfo si = scanInfo;
  // The version is set to 1 whatever the caller passed, because Peaks keeps only descriptions of
  // version 1.
  si.Ver = 1;
  uint8_t rec[TScanInfo::kSize];
  si.store(rec);
  AddRecord(brScanInfo, rec);
}

std::vector<TBandPoint> TBandDataFile::Points(TBandRecordID id) const {
  std::vector<TBandPoint> out;
  for (const auto& r : Records()) {
    // Records with other IDs are skipped, and so is a record of the right ID whose size is not 16
    // bytes.
    if (r->ID != id || r->Data.size() != kPointSize) continue;
    out.push_back({readLE<double>(r->Data.data()), readLE<double>(r->Data.data() + 8)});
  }
  return out;
}

TBandPeaks TBandDataFile::Peaks() const {
  TBandPeaks out;
  std::vector<TPeak> rows;
  std::vector<TPeakInfo> ids;
  for (const auto& r : Records()) {
    const std::vector<uint8_t>& d = r->Data;
    switch (r->ID) {
      case brScanPeak:
      case brInfoRow: {
        if (d.size() != kPeakRecordSize) break;
        TPeak p;
        ReadPeakRecord(d.data(), d.size(), p);
        (r->ID == brScanPeak ? out.peaks : rows).push_back(p);
        break;
      }
      case brPeakInfo: {
        TPeakInfo info;
        if (info.Load(d.data(), d.size())) ids.push_back(std::move(info));
        break;
      }
      case brScanInfo:
        if (d.size() == TScanInfo::kSize) {
          const TScanInfo si = TScanInfo::load(d.data());
          if (si.Ver == 1) out.scanInfos.push_back(si);
        }
        break;
      default:
        break;
    }
  }
  // A band info row at a scan peak's frequency is the same station.
  const size_t scanCount = out.peaks.size();
  for (const TPeak& row : rows) {
    bool dup = false;
    // Only the first scanCount entries are compared. Two info rows at the same frequency as each
    // other are therefore both kept.
    for (size_t i = 0; i < scanCount && !dup; ++i) dup = out.peaks[i].Value.X == row.Value.X;
    if (!dup) out.peaks.push_back(row);
  }
  // Identities in file order: a later one for the same frequency wins.
  for (TPeakInfo& info : ids) {
    for (TPeak& p : out.peaks) {
      // The identity goes to the first peak whose X equals REFID exactly. An identity that matches
      // no peak is dropped.
      if (static_cast<double>(p.Value.X) != static_cast<double>(info.REFID)) continue;
      // The unique_ptr keeps each TPeakInfo at a fixed address while infos grows, so the p.Info
      // pointers stay valid. A later identity for the same peak overwrites this one and does not
      // add another.
      if (!p.Info) p.Info = out.infos.emplace_back(std::make_unique<TPeakInfo>()).get();
      *p.Info = std::move(info);
      break;
    }
  }
  return out;
}

}  // namespace zk::files
