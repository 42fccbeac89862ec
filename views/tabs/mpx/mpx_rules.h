#pragma once
// The MPX tab's decisions without widgets: units, the zoom of each
// representation, the info lines, the printed threshold row and the power
// page's span, countdown and auto fit.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/colors.h"
#include "core/enums.h"
#include "data/signal/history.h"
#include "views/tabs/graphs/graphs_rules.h"
#include "core/text_format.h"

namespace zk {
class TDeviation;
struct TVisualValueB;
}  // namespace zk

namespace zk::views {

enum TMPXRepresent : int { mrTotal = 0, mrPosNeg = 1, mrHistAbs = 2, mrHistPct = 3 };

// Series tags of the deviation chart (the signals' ids) and of the power trace.
inline constexpr int kSigId = 12, kSigPId = 10, kSigNId = 11, kHistTag = 112, kPowerTag = 105;

// Display factor and unit text of deviation values: percent of 75 kHz, or
// the MPX meter's units (kept as they are without the meter).
struct TMPXUnits {
  double valMod = 1.0;
  std::string units;
};
TMPXUnits MPXUnits(TMPXUnit unit, const TVisualValueB* mpxMeter, const TMPXUnits& current);

// What the zoom of the deviation chart reads.
struct TDevInputs {
  const TDeviation* sig = nullptr;
  const TDeviation* sigP = nullptr;
  const TDeviation* sigN = nullptr;
  double valMod = 1.0;
  const TVisualValueB* m104 = nullptr;  // MPX
  const TVisualValueB* m102 = nullptr;  // positive deviation
  const TVisualValueB* m103 = nullptr;  // negative deviation
};
// Auto fit of a representation in a zoom mode (0 "Predefined", 1
// "Extremes"); none while the distributions it shows have no bins.
std::optional<TZoomRect> DeviationAutoFit(int represent, int zoomMode, const TDevInputs& in);
// The data range "Center" centres on; none for the histograms or without bins.
std::optional<TZoomRect> DeviationCenterRange(int represent, const TDevInputs& in);
// Left axis label pattern of a representation.
const char* DeviationAxisFormat(int represent);

// The fixed labels of the logarithmic scales.
inline constexpr std::array<std::pair<double, const char*>, 7> kLogScaleItems{{{0.0001, "0.0001%"},
                                                                               {0.001, "0.001%"},
                                                                               {0.01, "0.01%"},
                                                                               {0.1, "0.1%"},
                                                                               {1, "1%"},
                                                                               {10, "10%"},
                                                                               {100, "100%"}}};

// Whole milliseconds between two date-times, and the "hh:nn:ss" of a span.
int64_t SpanMs(double from, double to);
std::string FormatHMS(int64_t ms);
// Fewer than 15 whole minutes between the two date-times.
bool UnderFifteenMinutes(double from, double to);
// "Measure Duration:hh:nn:ss" with the sample count (when there are bins)
// and the short-measurement note.
std::string DeviationDurationLine(double first, double last, bool hasBins, uint32_t totalCount);

// The "±…" texts of the thresholds: one per marker of the distribution whose
// value is not 0, with the curve's Y at the marker (yAt of the shown X).
struct TThreshold {
  TColor color;
  std::string text;  // without the trailing ", "
};
std::vector<TThreshold> Thresholds(const TDeviation& dev, const char* sign, double valMod,
                                   const std::string& units, double mirror,
                                   const std::function<double(double)>& yAt);
// The printed row: for "Total" the total's thresholds; for "Pos / Neg" per
// marker index of the total the negative and then the positive one, each in
// the total marker's colour and left out where that side has no marker;
// nothing for the histograms.
std::vector<TThreshold> PrintThresholdRow(int represent, const TDeviation& sig, const TDeviation& sigP,
                                          const TDeviation& sigN, double valMod, const std::string& units,
                                          const std::function<double(int tag, double x)>& yAt);

// --- power page ----------------------------------------------------------------------------

// The X span is the track bar position times 10 s.
inline constexpr int kPowerSpanStepSeconds = 10;
std::string PowerSpanLabel(int position);
// Seconds until the power measurement is reliable (60 s of blocks), never
// below 0 nor above 60.
int PowerCountdown(double firstEntry, double lastEntry);
std::string PowerCountdownLine(double firstEntry, double lastEntry);
std::string PowerDurationLine(double firstValidEntry, double lastEntry);
std::string PowerValuesLine(const std::string& units, double instantaneous, double minimum, double maximum,
                            double average);
// Where the power marker stands after a redraw: its X pulled into the drawn
// window, and into the part of it the trace covers (traceFirst .. traceLast,
// NaN without a trace) where the trace is younger than the window (after a
// retune): a marker beside the trace would read a level nobody measured.
double PowerMarkerX(double x, double windowStart, double windowEnd, double traceFirst, double traceLast);
// The power chart's level range of its own: at the start, in "Predefined"
// and while the power history holds nothing (after a retune).
inline constexpr double kPowerRangeMin = -12.0, kPowerRangeMax = 12.0;
// "Predefined" (0): the drawn window with Y -12..12, widened to whole fives
// where the extremes lie beyond; "Extremes" (1): window and extremes widened
// by 5 %; none while what it needs is unknown.
std::optional<TZoomRect> PowerAutoFit(int zoomMode, const TMinMaxRect& mm);

}  // namespace zk::views
