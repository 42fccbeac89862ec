#pragma once
// A saved band scan ("BANDANALYZE4", ".bnd"): the averaged sweep, the smoothed
// curve, the peak finder's peaks and the band info list's rows, each peak
// followed by its RDS identity when it has one, and the scan's description.
//
//   10  16 bytes  point of the averaged sweep (X kHz, Y dBuV, two doubles)
//   11  16 bytes  point of the smoothed curve
//   12  56 bytes  peak of the peak finder (TPeak file record)
//   13  56 bytes  row of the band info list (TPeak file record)
//   14  n bytes   identity (TPeakInfo blob) of the 12 or 13 before it; its
//                 REFID is that peak's frequency in whole kHz
//   15  42 bytes  scan description (TScanInfo), version 1
//
// Reading treats every record as untrusted: one of the wrong size, or an
// identity that does not parse, is skipped whole, so a damaged file never
// yields half a peak.
#include <memory>
#include <span>
#include <vector>

#include "data/signal/peak.h"
#include "storage/files/custom_data_file.h"

namespace zk::files {

inline constexpr char kBandDataSignature[] = "BANDANALYZE4";
inline constexpr char kBandDataExtension[] = "bnd";

enum TBandRecordID : int32_t {
  brScanPoint = 10,
  brSmoothPoint = 11,
  brScanPeak = 12,
  brInfoRow = 13,
  brPeakInfo = 14,
  brScanInfo = 15,
};

struct TBandPoint {
  double X = 0;  // kHz
  double Y = 0;  // dBuV
  bool operator==(const TBandPoint&) const = default;
};

// The peaks of a band as the band compare tab shows them: the scan's peaks,
// then the band info rows at frequencies no scan peak has, each with the
// last identity stored for its frequency. Info of each peak points into infos.
struct TBandPeaks {
  std::vector<TPeak> peaks;
  std::vector<std::unique_ptr<TPeakInfo>> infos;
  // The descriptions of version 1, in file order.
  std::vector<TScanInfo> scanInfos;
};

class TBandDataFile : public TCustomDataFile {
 public:
  TBandDataFile() : TCustomDataFile(kBandDataSignature, kBandDataExtension) {}

  // Empties the file and writes a scan in the file's order: the sweep, the
  // smoothed curve, the scan peaks and the band info rows (each with its
  // identity when it has one), then the description as version 1.
  void Fill(std::span<const TBandPoint> scan, std::span<const TBandPoint> smooth,
            std::span<const TPeak* const> scanPeaks, std::span<const TPeak* const> infoRows,
            const TScanInfo& scanInfo);

  // The points of records 10 (brScanPoint) or 11 (brSmoothPoint), in file order.
  std::vector<TBandPoint> Points(TBandRecordID id) const;
  // Records 12 to 15 merged.
  TBandPeaks Peaks() const;

 private:
  void addPeak(TBandRecordID id, const TPeak& peak);
};

}  // namespace zk::files
