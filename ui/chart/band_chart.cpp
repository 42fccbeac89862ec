/*
 * Turns band-scan commands into changes to the chart, and redraws the model's histories into two
 * tagged series, raw and smooth. The model's kHz become MHz on the chart through
 * kBandChartModifier. A double click on the chart goes through NearestPeakFreq to emit peakChosen.
 * Each method that reads the model does nothing without one set.
 */
#include "ui/chart/band_chart.h"

#include <cmath>
#include <cstdio>

#include "data/settings/config_data.h"
#include "data/signal/signal.h"

namespace zk::ui {

TBandChartReaction BandChartReaction(int32_t cmdId) {
  switch (cmdId) {
    case 0:
    case 7:
      // Command 0 clears without repainting; command 7 clears and repaints.
      return {.clear = true, .repaint = cmdId == 7};
    case 2:
    case 6:
      // The scan-data commands redraw the raw trace without invalidating the chart.
      return {.drawRaw = true};
    case 3:
      return {.repaint = true};
    case 4:
      return {.drawSmooth = true, .repaint = true};
    default:
      return {};
  }
}

std::optional<int32_t> NearestPeakFreq(const TCustomPeakFinder& pf, double xMHz) {
  // The chart's x is in MHz and the finder searches in kHz. Example: a peak at 98504.3 kHz gives
  // trunc(9850.43) = 9850.
  const PPeak peak = pf.FindNearestX(xMHz * 1000.0);
  if (!peak) return std::nullopt;
  return static_cast<int32_t>(std::trunc(peak->Value.X / 10.0));
}

std::pair<double, double> SitDownRange(double min, double max, double smallestY) {
  // Example: with min -10, max 40 and smallest 0, shift = -5 - (-10) = 5, so the range becomes -5
  // to 45.
  const double shift = -5.0 - (min - smallestY);
  return {min + shift, max + shift};
}

std::string PeakBalloonText(double xKHz) {
  char buf[32];
  // Example: 98500 kHz becomes "98.50".
  std::snprintf(buf, sizeof buf, "%.2f", xKHz / 1000.0);
  return buf;
}

void SetBalloonColors(TCustomPeakFinder& pf, const TConfigData& cfg) {
  // The array's order sets the colour index that SetColor receives for each entry.
  const TColor colors[6] = {cfg.BLN_ActiveBGColor,       cfg.BLN_InactiveBGColor, cfg.BLN_ActiveBorderColor,
                            cfg.BLN_InactiveBorderColor, cfg.BLN_ActiveTextColor, cfg.BLN_InactiveTextColor};
  for (int i = 0; i < 6; ++i) pf.SetColor(i, colors[i]);
}

TBandChart::TBandChart(QWidget* parent) : ChartWidget(parent) {
  srRaw_ = &addSeries(SeriesKind::FastLine, kRawTag);
  srSmooth_ = &addSeries(SeriesKind::FastLine, kSmoothTag);
  connect(this, &ChartWidget::doubleClicked, this, [this](double x, double) {
    if (!sig_) return;
    if (const auto f = NearestPeakFreq(sig_->PeakFinder(), x)) emit peakChosen(*f);
  });
}

void TBandChart::ApplyCommand(int32_t cmdId) {
  const TBandChartReaction r = BandChartReaction(cmdId);
  if (r.clear) {
    srRaw_->clear();
    srSmooth_->clear();
  }
  // Showing one trace hides the other. The raw trace comes from the main history's averages. The
  // smooth trace comes from history 1's raw samples, and only if that history exists.
  if (sig_ && (r.drawRaw || r.drawSmooth)) {
    srRaw_->setActive(r.drawRaw);
    srSmooth_->setActive(r.drawSmooth);
    if (r.drawRaw)
      sig_->History().ApplyHistory(TSignalType::stAverage, 0, TDownsampleMethod::dmNone, *this, true, kRawTag,
                                   0, kBandChartModifier);
    else if (TCustomSignalHistory* smooth = sig_->GetHistoryEx(1))
      smooth->ApplyHistory(TSignalType::stRAW, 0, TDownsampleMethod::dmNone, *this, true, kSmoothTag, 0,
                           kBandChartModifier);
  }
  if (r.repaint) invalidate();
}

void TBandChart::FitPredefined() {
  if (sig_) sig_->AutoZoom(*this, TMinMaxMode::mmmPredefined, 0, 0, kBandChartModifier);
}

bool TBandChart::SitDown() {
  // With no averaged sample yet, the axis is left as it is.
  if (!sig_ || sig_->History().GetSamplesCount(TSignalType::stAverage) < 1) return false;
  const auto [lo, hi] =
      SitDownRange(leftAxis().minimum(), leftAxis().maximum(), sig_->GetMinY(TMinMaxMode::mmmExtremes));
  leftAxis().setMinMax(lo, hi);
  return true;
}

void TBandChart::DrawBalloons(int padding, const TOnPeakInfo& text) {
  if (!sig_) return;
  // An empty text callback falls back to the peak's frequency in MHz.
  const TOnPeakInfo info =
      text ? text : [](const TPeak& peak, std::string& res) { res += PeakBalloonText(peak.Value.X); };
  sig_->PeakFinder().DrawBalloons(*this, kSmoothTag, info, kBandChartModifier, padding);
}

}  // namespace zk::ui
