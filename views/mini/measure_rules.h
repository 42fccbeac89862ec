#pragma once
// What the waveform monitors, the MPX deviation window and the loudness
// window decide without a widget: gains, ranges, labels and scale steps.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/enums.h"
#include "data/chart/chart.h"
#include "data/signal/history.h"

namespace zk {
class TDeviation;
}

namespace zk::views {

// --- waveform monitors ------------------------------------------------------------------

// 75 kHz of deviation is 100 %.
inline constexpr double kPercentPerKHz = 1.3333333333333333;
// The bars change at most this often, however fast blocks come.
inline constexpr int64_t kMonitorBarPeriodMs = 250;

// Samples to kHz (calibration valid: the buffer's factor times 75) or raw
// units, times 4/3 in percent mode.
double MonitorGain(bool calibrationValid, double calibrationFactor, bool percent);
// Frames drawn of a buffer: one per pixel at most; nothing for a malformed size.
int MonitorFrames(int32_t dataSize, int32_t channels, int chartWidth);

struct TBarRange {
  double Min = 0.0;
  double Max = 0.0;
  bool operator==(const TBarRange&) const = default;
};
// The bar's range from the trace's extremes: ten beyond them, rounded (halves
// to even) and cut to tens toward zero.
TBarRange ExtremesBarRange(double minY, double maxY);
// Bar and trace range from meter 104's definition, times k, so that a value
// shown in percent is not clipped by a range left in kHz.
TBarRange MeterBarRange(double minValue, double maxValue, double k);
// The trace's symmetric half-height from meter 104.
double MeterTraceHalfHeight(double minValue, double maxValue, double k);
// The bar's value: the mean of the negative and positive excursions.
double MonitorBarValue(float vMin, float vMax, double gain);
// Whether a bar updated at last (none: never) may change at now.
bool MonitorBarDue(std::optional<int64_t> last, int64_t now);

// --- MPX deviation distribution ----------------------------------------------------------

enum TMPXCumulType : int { mctCumulative = 0, mctHistAbs = 1, mctHistPct = 2 };

struct TMPXCumulAxes {
  double LeftMin = 0.0, LeftMax = 0.0;
  double BottomMin = 0.0, BottomMax = 0.0;
  std::string LeftTitle;
};
// The axes of a display type over a distribution with parts; none while it has none.
std::optional<TMPXCumulAxes> MPXCumulAxes(const TDeviation& dev, int type, double k);
// "2 min (12.3 k)": how long the distribution has been collected and how
// many values it holds; empty while it has none.
std::string MPXCumulLabel(const TDeviation& dev);
// The marker's X kept inside the bottom axis: the middle when outside.
double ClampMarker(double x, double axisMin, double axisMax);

// A point of a trace in a chart's pixels; a point that is not a number
// breaks the trace there.
struct TTracePoint {
  double x = 0, y = 0;
};
// Of the boxes (in a chart's pixels, in the order they are wanted), the
// first that no line of the trace crosses or touches (a pixel of air kept
// around it): an axis title there hides none of it. None where the trace
// runs through every box.
std::optional<size_t> FirstBoxClearOfTrace(const std::vector<chart::Rect>& boxes,
                                           const std::vector<TTracePoint>& trace);

// --- loudness -----------------------------------------------------------------------------

// The loudness chart shows the last 65 s.
inline constexpr int kLoudnessWindowMs = 65000;
// What the value labels read right after the user restarted the
// measurement, until the engine's next block gives a value or none.
inline constexpr const char* kLoudnessResetText = "0";

// Lowers lo and raises hi (NaN: none yet) by the finite samples of the
// history's last span (days), from the first sample at or after the last
// one's time minus span. Non-finite samples (silence reads minus infinity)
// are skipped.
void ExtremesInWindow(const TCustomSignalHistory& h, double spanDays, double& lo, double& hi);
// The bottom of the scale for the lowest value m of a mode (1..3 replace m by
// -30, -50, -70): five below, floored, cut to fives toward zero. None when
// m is not a finite number.
std::optional<double> LoudnessBottom(int mode, double m);
// The top of the chart for the highest value m of a mode: 0, and in "Auto"
// (mode 0), where the readings go above 0 (an empty channel's noise), five
// above them, ceiled and cut to fives toward zero, so the trace stays on
// the chart.
double LoudnessTop(int mode, double m);
// The scale step of a bar showing seven cells' span of (max - min) / cells.
double LoudnessScaleStep(double min, double max, int numCells);
// The next coarser step after step of the steps 1, 2, 2.5 and 5 times a
// power of ten below 5, and the multiples of 5 from there, for a scale whose
// marks at step would not all show their labels; 0 (no marks) once a step
// would leave no mark inside span.
double CoarserLoudnessStep(double step, double span);
// "LUFS" only for LUFS units, else "LKFS".
const char* LoudnessUnitsText(TLoudnessUnits u);

}  // namespace zk::views

namespace zk::views {

// Y of a line through points sorted by X, at x; none outside them or without points.
std::optional<double> InterpolateAt(const std::vector<double>& xs, const std::vector<double>& ys, double x);
// The MPX deviation marker's read-out.
std::string MarkerReadout(double x, const std::string& xUnits, double y, const std::string& yUnits);

}  // namespace zk::views
