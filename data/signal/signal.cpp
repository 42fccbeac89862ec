/*
 * Pairs one history with fallback bounds and turns either set of bounds into axis changes on a
 * chart. The band-scan model keeps a peak finder and a smoothed curve in step with its sweep, and
 * the FFT model has fixed bounds and no averaging by default. Bounds go from bounds() through the
 * float getters, which turn NaN into 0, and on into the chart helpers. Each band-scan setter that
 * accepts a changed value reruns CalcPeaks, so the peaks and the smoothed curve follow the current
 * settings.
 */
#include "data/signal/signal.h"

#include <cmath>
#include <limits>

#include "data/chart/chart_ops.h"
#include "core/nan.h"

namespace zk {

namespace {

// The value is narrowed to float before the NaN test, so a NaN bound, such as an unset predefined
// one, reads 0 rather than reaching the chart.
float asBound(double v) {
  const float f = static_cast<float>(v);
  return std::isnan(f) ? 0.0f : f;
}
}  // namespace

// The predefined bounds start as NaN, so in predefined mode the getters read 0 until
// SetPredefinedBounds is called.
TCustomSignal::TCustomSignal(int AID) : id_(AID), predefined_{kNaN, kNaN, kNaN, kNaN} { history_.Clear(); }

TCustomSignalHistory* TCustomSignal::GetHistoryEx(int) { return &history_; }

void TCustomSignal::Clear() { history_.Clear(); }

TMinMaxRect TCustomSignal::bounds(TMinMaxMode mode) const {
  // Any mode other than mmmPredefined takes the history's own extremes.
  return mode == TMinMaxMode::mmmPredefined ? predefined_ : history_.MinMax();
}

float TCustomSignal::GetMinX(TMinMaxMode mode) const { return asBound(bounds(mode).MinX); }
float TCustomSignal::GetMaxX(TMinMaxMode mode) const { return asBound(bounds(mode).MaxX); }
float TCustomSignal::GetMinY(TMinMaxMode mode) const { return asBound(bounds(mode).MinY); }
float TCustomSignal::GetMaxY(TMinMaxMode mode) const { return asBound(bounds(mode).MaxY); }

void TCustomSignal::AutoZoom(chart::IChart& chart, TMinMaxMode mode, double ix, double iy,
                             TPointF modifier) const {
  // The modifier is handed on for chart::AutoZoom to apply, whereas AutoCenter multiplies the
  // bounds by it itself.
  chart::AutoZoom(chart, TMinMaxRect{GetMinX(mode), GetMaxX(mode), GetMinY(mode), GetMaxY(mode)}, ix, iy,
                  modifier.X, modifier.Y);
}

void TCustomSignal::AutoCenter(chart::IChart& chart, TMinMaxMode mode, TPointF modifier) const {
  chart::CenterChart(chart, GetMinX(mode) * modifier.X, GetMaxX(mode) * modifier.X,
                     GetMinY(mode) * modifier.Y, GetMaxY(mode) * modifier.Y);
}

void TCustomSignal::Zoom(chart::IChart& chart, double z) {
  for (chart::IAxis* a : {&chart.leftAxis(), &chart.bottomAxis()}) {
    // Example: an axis from 0 to 100 with z = 0.1 becomes -10 to 110, and with z = -0.1 it becomes
    // 10 to 90.
    const double s = a->maximum() - a->minimum();
    a->setMinMax(a->minimum() - z * s, a->maximum() + z * s);
  }
}

void TCustomSignal::Span(chart::IChart& chart, double zx, double zy) {
  auto narrow = [](chart::IAxis& a, double z) {
    const double s = a.maximum() - a.minimum();
    // Example: zx = 0.1 turns a bottom axis from 0 to 100 into 10 to 90; at 0.5 both ends meet at
    // 50.
    a.setMinMax(a.minimum() + z * s, a.maximum() - z * s);
  };
  if (zx != 0) narrow(chart.bottomAxis(), zx);
  if (zy != 0) narrow(chart.leftAxis(), zy);
}

TsigBandScan::TsigBandScan(int AID) : TCustomSignal(AID), smooth_() {
  smooth_.SetMaxDuration(0);  // keep the whole curve
  // These are the fallback bounds for mmmPredefined mode, used whether or not the sweep holds
  // data.
  SetPredefinedBounds(TMinMaxRect{87000, 108000, 0, 90});
  // As for the smoothed curve, a duration of 0 keeps the whole sweep.
  History().SetMaxDuration(0);
  History().SetAverage(2);
  // Inside this constructor the call resolves to TsigBandScan::Clear, so the finder and the
  // smoothed curve are reset along with the history.
  Clear();
}

TCustomSignalHistory* TsigBandScan::GetHistoryEx(int index) {
  switch (index) {
    case 0:
      return &History();
    case 1:
      return &smooth_;
    default:
      return nullptr;
  }
}

void TsigBandScan::Clear() {
  TCustomSignal::Clear();
  pf_.Clear();
  smooth_.Clear();
}

void TsigBandScan::CalcPeaks() {
  // The finder reads the whole sweep with the current settings, and the smoothed curve is then
  // refilled from its result.
  pf_.CalcPeaksA(History(), sType_, tunerStep_, minPeakHeight_, peakMode_, yRef_);
  pf_.FillSmooth(smooth_);
}

void TsigBandScan::DrawBalloons(chart::IChart& chart, int serieTag, const TOnPeakInfo& onPeakInfo,
                                TPointF modifier, int padding, const TBalloonReserve& reserve) {
  // The curve is refilled before drawing so that it reflects the finder's current state.
  pf_.FillSmooth(smooth_);
  pf_.DrawBalloons(chart, serieTag, onPeakInfo, modifier, padding, {}, reserve);
}

void TsigBandScan::SetOnSignal(TSignalType t) {
  if (t == sType_) return;
  sType_ = t;
  pf_.Clear();  // peaks of another curve are other stations
  CalcPeaks();
}

void TsigBandScan::SetPeakMode(TPeakFindMode m) {
  if (m == peakMode_) return;
  peakMode_ = m;
  CalcPeaks();
}

void TsigBandScan::SetTunerStep(double kHz) {
  // A zero step is rejected, as SetMinPeakHeight rejects a height below 1, and each setter skips
  // the recalculation when the value is unchanged.
  if (kHz == tunerStep_ || kHz == 0) return;
  tunerStep_ = kHz;
  CalcPeaks();
}

void TsigBandScan::SetYRef(double y) {
  if (y == yRef_) return;
  yRef_ = y;
  CalcPeaks();
}

void TsigBandScan::SetMinPeakHeight(double dB) {
  if (dB == minPeakHeight_ || dB < 1) return;
  minPeakHeight_ = dB;
  CalcPeaks();
}

TsigFFT::TsigFFT(int AID) : TCustomSignal(AID) {
  SetPredefinedBounds(TMinMaxRect{0, 81, -30, 60});
  History().SetMaxDuration(0);
  // The spectrum starts unaveraged; SetAverage changes this through the history.
  History().SetAverage(0);
}

}  // namespace zk
