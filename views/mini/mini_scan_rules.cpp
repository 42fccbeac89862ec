/*
 * Pure rules for the compact band-scan and FFT windows: they turn edit values into a scan start
 * command, map band-scan command ids to an idle or scanning state, format marker read-outs and
 * read a chart series at an X, all without touching a widget.
 */
#include "views/mini/mini_scan_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/text_format.h"
#include "data/chart/chart_ops.h"
#include "data/settings/scan_steps.h"

namespace zk::views {

std::optional<TBandScanInnerCommand> BandScanStartCommand(std::optional<double> startMHz,
                                                          std::optional<double> endMHz, int stepIndex) {
  // A negative step from StepForIndex marks an index outside the step list and gives no command,
  // just like a missing edit value.
  const int32_t step = StepForIndex(stepIndex);
  if (!startMHz || !endMHz || step < 0) return std::nullopt;
  return BandScanStart(MHzToKHz(*startMHz), MHzToKHz(*endMHz), step, 1, 6);
}

std::optional<int> ScanStateAfter(int32_t cmdId) {
  switch (cmdId) {
    case 0:
      return 1;
    case 3:
    case 4:
      return 0;
    default:
      return std::nullopt;
  }
}

const char* ScanButtonCaption(int state) { return state == 0 ? "Start Scan" : "Stop Scan"; }

std::string BandMarkerReadout(double xMHz, double y) {
  return Fmt("%s: X=%.2f MHz, Y=%.2f dB\xC2\xB5V", "MKR", xMHz, y);
}

std::string FFTMarkerReadout(int marker, double x, const std::string& unitsX, double y,
                             const std::string& unitsY) {
  return Fmt("M%d:%.3f %s, %.3f %s", marker, x, unitsX.c_str(), y, unitsY.c_str());
}

std::string FFTDeltaReadout(double x1, double y1, double x2, double y2, const std::string& unitsX,
                            const std::string& unitsY) {
  // Absolute differences make the read-out independent of marker order: markers at 5 and 2 both
  // give dX:3.000.
  return Fmt("dX:%.3f %s, dY:%.3f %s", std::abs(x1 - x2), unitsX.c_str(), std::abs(y1 - y2), unitsY.c_str());
}

std::optional<double> ValueInside(const chart::ISeries& s, double x) {
  const size_t n = s.count();
  if (n < 2 || std::isnan(x)) return std::nullopt;
  // The X range comes from scanning every point, so points need not be sorted by X; with X values
  // 3, 1, 2 the range is 1 to 3, and x = 0.5 gives none.
  double lo = s.xValue(0), hi = lo;
  for (size_t i = 1; i < n; ++i) {
    lo = std::min(lo, s.xValue(i));
    hi = std::max(hi, s.xValue(i));
  }
  if (x < lo || x > hi) return std::nullopt;
  const double y = chart::InterpolateSeries(s, 0, static_cast<int>(n) - 1, x, false);
  if (std::isnan(y)) return std::nullopt;
  return y;
}

}  // namespace zk::views
