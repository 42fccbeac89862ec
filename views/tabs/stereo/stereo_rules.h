#pragma once
// The stereo quality views' decisions without widgets: the scale of the
// samples, the auto-fit ranges and the debug panel's counters.
#include <array>
#include <cstdint>
#include <string>

#include "data/chart/scatter.h"
#include "data/signal/history.h"
#include "views/tabs/graphs/graphs_rules.h"

namespace zk {
struct TDeviceCalibration;
struct TVisualValueB;
}  // namespace zk

namespace zk::views {

// kHz of deviation per full-scale sample for left and right: kLEFT and kRIGHT
// times 75 with a valid calibration (calibrationValid 0), else raw units.
struct TStereoScale {
  double kx = 1.0;
  double ky = 1.0;
};
TStereoScale StereoScale(int32_t calibrationValid, const TDeviceCalibration* cal);

// Auto fit: "Predefined" (mode 0) ±MaxValue of the MPX meter (±120 without
// one) on both axes; "Extremes" (1) the points' extremes widened by 5 % at
// both ends, none while they are unknown.
inline constexpr double kStereoDefaultRange = 120.0;
std::optional<TZoomRect> StereoAutoFit(int mode, const TMinMaxRect& mm, const TVisualValueB* mpxMeter);

// Extremes of a block, or the unknown ranges for an empty one.
TMinMaxRect PolygonMinMax(const chart::TPolygon& lr);
// Any side of the extremes still unknown.
bool MinMaxUnknown(const TMinMaxRect& mm);

// Samples, bins, point records, spare point records, hull points.
using TStereoStat = std::array<int, 5>;
std::string StereoStatText(const TStereoStat& s);

}  // namespace zk::views
