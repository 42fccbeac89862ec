#pragma once
// What the main readings window and the three history windows decide without
// a widget: the strip's meters, the history windows' differences, and the
// MPX power window's text overlay.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zk::views {

// The main readings strip, left to right.
inline constexpr std::array<int, 7> kMainStripIds = {100, 104, 106, 107, 109, 110, 113};
bool IsMainStripId(int id);

// How a history window titles its left axis.
enum class TMiniAxisTitle : uint8_t {
  None,
  DeviationUnits,  // "%" in percent units, else "kHz"
  MeterUnits,      // the meter definition's units
};

// One history window: the meter whose history it draws and how.
struct TMiniHistoryDesc {
  const char* objectName;
  const char* chartName;
  const char* seriesName;
  int meterId;
  int windowMs;  // the span of time shown
  int seriesTag;
  bool percentY;  // Y (and the axis range) times 4/3 when the MPX units are percent
  std::optional<std::pair<double, double>> fixedAxis;  // the left axis; none: the meter's range
  int topMargin;                                       // pixels above the plot
  TMiniAxisTitle title;
  bool seriesColorB;    // GRAPH_SeriesColorB, else A
  bool powerOverlay;    // the MPX power window's text lines and callout
  bool antennaOnly;     // follows its history only on the antenna input
  int minVisualTimeMs;  // the throttle's floor (0: the frame's)
};

inline constexpr TMiniHistoryDesc kMPXHistDesc{
    "smdimMPXHist", "chMPX", "srMPXMax", 104, 20000, 3, true, std::nullopt, 0, TMiniAxisTitle::DeviationUnits,
    false,          false,   false,      0};
inline constexpr TMiniHistoryDesc kMPXPowerDesc{
    "smdimMPXPower",        "chMPX", "srMPXPWR",           105,  60000, 4,     false,
    std::pair{-12.0, 12.0}, 5,       TMiniAxisTitle::None, true, true,  false, 10000};
inline constexpr TMiniHistoryDesc kMultipathDesc{
    "smdimMultipath",           "chMpth", "srMpth", 113,  20000, 4, false, std::pair{0.0, 50.0}, 0,
    TMiniAxisTitle::MeterUnits, false,    false,    true, 0};

// The MPX power window repaints its text at most this often.
inline constexpr int kPowerOverlayPeriodMs = 1000;
// A measurement is reliable after this many seconds, and short below 15 minutes.
inline constexpr int kPowerReliableSeconds = 60;
inline constexpr int kPowerShortMinutes = 15;

// The status line of the MPX power overlay from the averager's date-times
// (0: not yet): the countdown until the first valid minute, then the
// duration since it; empty before the first entry.
std::string PowerStatusLine(double firstEntry, double firstValidEntry, double lastEntry);
// The statistics line: exponential average, lowest and highest value and
// cumulative average.
std::string PowerStatsLine(const std::string& units, double ema, double peakMin, double peakMax, double cma);
// The left axis of a window with a fixed range: that range, widened to whole
// fives where the drawn values lo..hi (NaN: none) reach beyond it, so no
// value is drawn off the plot.
std::pair<double, double> AxisHolding(std::pair<double, double> fixed, double lo, double hi);
// The chart's top margin for the number of text lines above the plot.
constexpr int PowerTopMargin(int lines) { return 15 * lines; }

// Where a callout goes so that it points into the plot: left of a point in
// the right half, above a point in the lower half.
struct TCalloutSide {
  bool left;
  bool up;
  bool operator==(const TCalloutSide&) const = default;
};
TCalloutSide CalloutSide(double x, double y, double xMin, double xMax, double yMin, double yMax);

}  // namespace zk::views
