#pragma once
// The band chart: a band-scan sweep in MHz over dBµV, with the raw trace
// growing while the scan runs and the smoothed trace, with its peak balloons,
// once it has finished. The compact band-scan window and the campaign tab
// show the shared band-scan model through it; each adds its own read-out in
// the chart's afterDraw hook. The model keeps kHz; the chart draws it through
// the value modifier (0.001, 1).
#include <cstdint>
#include <optional>
#include <string>

#include "data/signal/history.h"
#include "data/signal/peak_finder.h"
#include "ui/chart/chart_widget.h"

namespace zk {
class TsigBandScan;
struct TConfigData;
}  // namespace zk

namespace zk::ui {

// kHz of the model to MHz of the chart.
inline constexpr TPointF kBandChartModifier{0.001f, 1.0f};

// What a band-scan command does to the chart.
struct TBandChartReaction {
  bool clear = false;       // both traces emptied (0 scan started, 7 clear)
  bool drawRaw = false;     // the raw trace shown and redrawn (2, 6 scan data)
  bool drawSmooth = false;  // the smooth trace shown and redrawn (4 finished)
  bool repaint = false;     // invalidated
};
TBandChartReaction BandChartReaction(int32_t cmdId);

// The nearest peak to x (MHz) in 10 kHz units, Trunc(peak X / 10); none
// without peaks.
std::optional<int32_t> NearestPeakFreq(const TCustomPeakFinder& pf, double xMHz);

// The left axis range that keeps the span and puts its minimum 5 dB below
// the smallest level, so the trace sits on the bottom of the chart.
std::pair<double, double> SitDownRange(double min, double max, double smallestY);

class TBandChart : public ChartWidget {
  Q_OBJECT
 public:
  static constexpr int kRawTag = 1;
  static constexpr int kSmoothTag = 2;

  explicit TBandChart(QWidget* parent = nullptr);

  ChartSeries& Raw() const { return *srRaw_; }
  ChartSeries& Smooth() const { return *srSmooth_; }
  // The model whose peaks a double click tunes to (null: none).
  void SetModel(TsigBandScan* sig) { sig_ = sig; }
  TsigBandScan* Model() const { return sig_; }

  // The display part of a band-scan command, from the model.
  void ApplyCommand(int32_t cmdId);
  // Fits the axes to the model's predefined bounds (MHz).
  void FitPredefined();
  // The left axis sat down on the smallest level; false (nothing changed)
  // while the sweep has no sample.
  bool SitDown();
  // The peak finder's balloons on the smooth trace, each with the text the
  // owner gives (none: the peak's frequency in MHz, "%.2f").
  void DrawBalloons(int padding, const TOnPeakInfo& text = {});

 signals:
  // A double click near a peak: its frequency in 10 kHz units.
  void peakChosen(int32_t freq10kHz);

 private:
  ChartSeries* srRaw_ = nullptr;
  ChartSeries* srSmooth_ = nullptr;
  TsigBandScan* sig_ = nullptr;
};

// The peak finder's balloon colours from the settings: background, border
// and text, each for the active (tuned) peak and the others.
void SetBalloonColors(TCustomPeakFinder& pf, const TConfigData& cfg);

// "%.2f" of the peak's frequency in MHz.
std::string PeakBalloonText(double xKHz);

}  // namespace zk::ui
