#pragma once
// Signal models: one measured quantity bound to its history and to the axis
// operations every chart view needs (auto-fit, centring, zoom, span), with
// the bounds to use when there is no data. The band-scan model adds the peak
// finder and its smoothed curve; the FFT model holds one averaged spectrum.
#include <string>

#include "data/chart/chart.h"
#include "data/signal/history.h"
#include "data/signal/peak_finder.h"

namespace zk {

enum class TMinMaxMode { mmmPredefined, mmmExtremes };

class TCustomSignal {
 public:
  explicit TCustomSignal(int AID);
  virtual ~TCustomSignal() = default;
  TCustomSignal(const TCustomSignal&) = delete;
  TCustomSignal& operator=(const TCustomSignal&) = delete;

  int ID() const { return id_; }
  const std::string& UnitsX() const { return unitsX_; }
  const std::string& UnitsY() const { return unitsY_; }
  void SetUnitsX(const std::string& u) { unitsX_ = u; }
  void SetUnitsY(const std::string& u) { unitsY_ = u; }
  TCustomSignalHistory& History() { return history_; }
  const TCustomSignalHistory& History() const { return history_; }
  // History by index; the plain model answers its one history for any index.
  virtual TCustomSignalHistory* GetHistoryEx(int index);
  const TMinMaxRect& PredefinedBounds() const { return predefined_; }
  void SetPredefinedBounds(const TMinMaxRect& r) { predefined_ = r; }

  virtual void Clear();

  // Bounds by mode, as stored (single precision); a missing bound reads 0.
  float GetMinX(TMinMaxMode mode) const;
  float GetMaxX(TMinMaxMode mode) const;
  float GetMinY(TMinMaxMode mode) const;
  float GetMaxY(TMinMaxMode mode) const;

  // Fits the axes to the bounds of the mode (times the modifier), widened by
  // ix / iy of the range at both ends; an axis whose range would be empty
  // keeps its range.
  void AutoZoom(chart::IChart& chart, TMinMaxMode mode, double ix, double iy,
                TPointF modifier = kNoScale) const;
  // Keeps each axis' span and centres the bounds in it (left axis first).
  void AutoCenter(chart::IChart& chart, TMinMaxMode mode, TPointF modifier = kNoScale) const;
  // Each axis grows by z of its span at both ends (left axis first); a
  // negative z zooms in.
  static void Zoom(chart::IChart& chart, double z);
  // A positive factor narrows: the bottom axis (zx) then the left one (zy)
  // lose that share of their span at both ends; a zero factor leaves the axis.
  static void Span(chart::IChart& chart, double zx, double zy);

 protected:
  TMinMaxRect bounds(TMinMaxMode mode) const;

 private:
  int id_;
  std::string unitsX_, unitsY_;
  TCustomSignalHistory history_;
  TMinMaxRect predefined_;
};

class TsigBandScan : public TCustomSignal {
 public:
  explicit TsigBandScan(int AID);

  TCustomPeakFinder& PeakFinder() { return pf_; }
  // 0 the sweep, 1 the smoothed curve, other indices none.
  TCustomSignalHistory* GetHistoryEx(int index) override;
  void Clear() override;

  void CalcPeaks();
  // The finder's balloons (TCustomPeakFinder::DrawBalloons).
  void DrawBalloons(chart::IChart& chart, int serieTag, const TOnPeakInfo& onPeakInfo, TPointF modifier,
                    int padding, const TBalloonReserve& reserve = {});

  TSignalType OnSignal() const { return sType_; }
  void SetOnSignal(TSignalType t);
  TPeakFindMode PeakMode() const { return peakMode_; }
  void SetPeakMode(TPeakFindMode m);
  double TunerStep() const { return tunerStep_; }
  void SetTunerStep(double kHz);
  double YRef() const { return yRef_; }
  void SetYRef(double y);
  double MinPeakHeight() const { return minPeakHeight_; }
  void SetMinPeakHeight(double dB);

 private:
  // Built before the first Clear, which already needs them.
  TCustomPeakFinder pf_;
  TCustomSignalHistory smooth_;
  TSignalType sType_ = TSignalType::stRAW;
  double yRef_ = 0.0;
  double tunerStep_ = 1.0;
  double minPeakHeight_ = 10.0;
  TPeakFindMode peakMode_ = TPeakFindMode::pfmAutoRef;
};

class TsigFFT : public TCustomSignal {
 public:
  explicit TsigFFT(int AID);
  // The history's averaging setting, 0..5.
  int Average() const { return History().Average(); }
  void SetAverage(int a) { History().SetAverage(a); }
};

}  // namespace zk
