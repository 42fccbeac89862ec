// Band data file reader on arbitrary bytes. An odd first byte loads the rest
// as a file; an even one turns it into records directly (ID byte, size byte,
// data), so that the record reader sees damaged records without first
// passing zlib.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "storage/files/band_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  zk::files::TBandDataFile f;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  if (data[0] & 1) {
    try {
      if (!f.LoadFromStream(rest, 4u << 20)) return 0;
    } catch (const std::exception&) {
      return 0;
    }
  } else {
    for (size_t i = 0; i + 2 <= rest.size();) {
      const int32_t id = 10 + rest[i] % 7;
      const size_t n = std::min<size_t>(rest[i + 1], rest.size() - i - 2);
      f.AddRecord(id, rest.subspan(i + 2, n));
      i += 2 + n;
    }
  }
  (void)f.Points(zk::files::brScanPoint);
  (void)f.Points(zk::files::brSmoothPoint);
  const zk::files::TBandPeaks b = f.Peaks();
  for (const zk::TPeak& p : b.peaks)
    if (p.Info) (void)p.Info->PS.size();
  return 0;
}
