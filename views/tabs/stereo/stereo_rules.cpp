/*
 * Widget-free helpers for the stereo quality tab: the sample scale from the calibration, the
 * auto-fit ranges, the extremes of a block and the debug counter line.
 */
#include "views/tabs/stereo/stereo_rules.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "data/meters/visual_value.h"
#include "link/zk2_records.h"

namespace zk::views {

TStereoScale StereoScale(int32_t calibrationValid, const TDeviceCalibration* cal) {
  if (calibrationValid != 0 || !cal) return {};
  return {cal->Cal.kLEFT * 75.0, cal->Cal.kRIGHT * 75.0};
}

std::optional<TZoomRect> StereoAutoFit(int mode, const TMinMaxRect& mm, const TVisualValueB* mpxMeter) {
  if (mode == 0) {
    const double s = mpxMeter ? mpxMeter->MaxValue : kStereoDefaultRange;
    return TZoomRect{-s, s, -s, s};
  }
  if (MinMaxUnknown(mm)) return std::nullopt;
  // Extremes mode widens each axis by 5 % of its span at both ends: X from -10 to 10 gives dx 1
  // and the range -11 to 11.
  const double dx = (mm.MaxX - mm.MinX) * 0.05, dy = (mm.MaxY - mm.MinY) * 0.05;
  return TZoomRect{mm.MinX - dx, mm.MaxX + dx, mm.MinY - dy, mm.MaxY + dy};
}

TMinMaxRect PolygonMinMax(const chart::TPolygon& lr) {
  TMinMaxRect mm = EmptyMinMax();
  for (const TPointF& p : lr) {
    mm.MinX = std::min<double>(mm.MinX, p.X);
    mm.MaxX = std::max<double>(mm.MaxX, p.X);
    mm.MinY = std::min<double>(mm.MinY, p.Y);
    mm.MaxY = std::max<double>(mm.MaxY, p.Y);
  }
  return mm;
}

// A NaN or infinite value on any of the four sides counts as unknown.
bool MinMaxUnknown(const TMinMaxRect& mm) {
  return !std::isfinite(mm.MinX) || !std::isfinite(mm.MaxX) || !std::isfinite(mm.MinY) ||
         !std::isfinite(mm.MaxY);
}

std::string StereoStatText(const TStereoStat& s) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "Samples=%d, ScatterPlot=%d, Coords=%d, Unused Coords=%d, Hull=%d", s[0],
                s[1], s[2], s[3], s[4]);
  return buf;
}

}  // namespace zk::views
