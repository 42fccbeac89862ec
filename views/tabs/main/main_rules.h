#pragma once
// The main tab's meter binding as plain functions: what each bar shows of
// its definition and averager, under the unit settings and the tuner input.
// The tab applies the plan these work out.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/signal/avg_peak.h"

namespace zk {
struct TConfigData;
}

namespace zk::views {

// How a definition's bar is set up when the row is (re)built.
struct TMeterBinding {
  std::string units;            // empty: the definition's own
  double factor = 1.0;          // scales the bar's range and thresholds
  bool lightOnlyValue = false;  // only the cell at the value is lit
};
TMeterBinding MeterBinding(int id, const TConfigData* cfg);

// True while the tuner takes the MPX input instead of the antenna: the
// receiver's RSQ readings mean nothing then.
bool MpxInput(const TConfigData* cfg);

// The averaging an averager must show before its bar reads it, if the bar
// needs one: the loudness bars read the raw values the store fills.
std::optional<TAverageType> MeterShowAverage(int id);

// What a label reads for a reading without a value: none. "0" would read
// as a value (the top of a loudness scale), and the last figure shown as the
// reading of a station that is no longer there.
inline constexpr const char* kNoReadingText = "-";
// A reading as a label shows it: fmt of v, or kNoReadingText for NaN.
std::string ReadingText(const char* fmt, double v);

// What a loudness label reads for a loudness without a value (below the
// gate, or none measured yet).
inline constexpr const char* kNoLoudnessText = kNoReadingText;
// A loudness as the labels show it: one decimal, or kNoLoudnessText.
std::string LoudnessText(double v);

// The loudness a loudness averager of the signal store holds: the long-term
// loudness is its value, the short-term its peak minimum and the momentary
// its peak maximum. NaN where there is none.
struct TLoudnessReadings {
  double moment, shortTerm, longTerm;
};
// What every loudness view shows, from the averager's value, peak minimum
// and peak maximum. Without a long-term loudness there is no measurement at
// all: a cleared averager (a retune, a replay that has not played yet, the
// reset button) keeps 0 as its peaks, which would read as the top of the
// scale; and the momentary and short-term blocks lie inside the long-term
// window, so they are below the gate as well.
TLoudnessReadings LoudnessReadings(double value, double peakMin, double peakMax);

// The readings of one bar's averager.
struct TMeterSample {
  double average = 0;  // exponential average
  double peakMin = 0;
  double peakMax = 0;
  double value = 0;  // the last value
};

// What every view shows of a meter's averager: its exponential average and
// peaks under the unit factor, or none (nullopt). The store empties its
// averagers whenever the measurement starts anew (a retune, a new input, a
// scan or its analysis, a recording opened), so until the station's own
// first value there is no reading; a cleared averager keeps peaks (0, or the
// last station's), which are none either.
std::optional<TMeterSample> MeterReading(const TMeterSample& s, double factor = 1.0);

// One write to a bar, in the order the refresh makes them.
struct TMeterStep {
  // kNone: the bar shows no reading (empty, every number "-").
  enum Kind { kEnable, kValues, kLabels, kNone };
  int id = 0;
  Kind kind = kEnable;
  bool enabled = false;  // kEnable
  // kValues: min, max, now, peak min, peak max.
  std::array<double, 5> values{};
  // kLabels: the bar's peak min, peak max and value; the three labels.
  std::array<double, 3> led{}, labels{};
  std::array<std::string, 3> labelNames{};
  const char* format = "%.1f";
};

// The refresh of every bar. sample(id) gives the bar's averager readings,
// or nothing when the bar or its averager is missing (the bar is skipped).
std::vector<TMeterStep> PlanMeterRefresh(const TConfigData* cfg,
                                         const std::function<std::optional<TMeterSample>(int id)>& sample);

// The statistics rows under a meter: the caption at the left, the number
// at the right of one row. Meters stand side by side without a gap, so both
// keep an inset from the form's edges: a number never runs into the next
// meter's caption ("66.0Max:").
inline constexpr int kStatInset = 4;
// The least room between a caption and its number.
inline constexpr int kStatGap = 4;
struct TStatRowPlace {
  int left, width;  // the room both labels span, in form coordinates
};
constexpr TStatRowPlace StatRowPlace(int formWidth) {
  return {kStatInset, formWidth > 2 * kStatInset ? formWidth - 2 * kStatInset : 0};
}
// The width of a meter form whose statistics rows show a caption of
// captionWidth and a number of valueWidth pixels whole: the designed width,
// or more where a row needs it (the bit error rate's five decimals, the
// loudness's long captions).
constexpr int StatFormWidth(int design, int captionWidth, int valueWidth) {
  const int need = 2 * kStatInset + captionWidth + kStatGap + valueWidth;
  return need > design ? need : design;
}

}  // namespace zk::views
