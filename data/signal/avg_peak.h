#pragma once
// Per-meter averager: last value, exponential (separate rise and fall
// factors), simple (last 128) and cumulative averages, raw extremes, and
// peaks of the exponential average held for a while and then decayed.
#include <cmath>
#include <cstdint>

#include "core/clock.h"
#include "core/interpolate.h"

namespace zk {

enum class TAverageType { avgNone, avgEMA, avgSMA, avgCMA };

class TAvgPeak {
 public:
  static constexpr int kSmaSize = 128;

  // The clock times the peak hold; it must outlive the object.
  explicit TAvgPeak(int ID, Clock& clock = systemClock());

  void Clear();
  void PutValue(double AValue);
  // Peaks stay until Clear from now on (hold time 0), then PutValue.
  void PutValueA(double AValue);
  double GetAverage(TAverageType AType) const;

  int ID() const { return id_; }
  void SetID(int id) { id_ = id; }
  double A1() const { return alpha1_; }
  void SetA1(double a) { alpha1_ = a; }
  double A2() const { return alpha2_; }
  void SetA2(double a) { alpha2_ = a; }
  double PeakMin() const { return peakMin_; }
  void SetPeakMin(double v) { peakMin_ = v; }
  double PeakMax() const { return peakMax_; }
  void SetPeakMax(double v) { peakMax_ = v; }
  int PeakHoldTime() const { return peakHold_; }
  void SetPeakHoldTime(int ms) { peakHold_ = ms; }
  double Peak() const { return peakAlpha_; }
  void SetPeak(double step) { peakAlpha_ = step; }
  double Min() const { return min_; }
  double Max() const { return max_; }
  double Value() const { return value_; }
  TAverageType ShowAverage() const { return showAverage_; }
  void SetShowAverage(TAverageType t) { showAverage_ = t; }
  // Levels in dB averaged as the powers they stand for: a value v counts as
  // 10^(v / 10) and every average is given back in dB, so silence pulls an
  // average down by the time it weighs, never below the lowest value. Off by
  // default (the values themselves are averaged); Clear keeps it.
  void SetPowerDomain(bool on) { powerDomain_ = on; }
  bool PowerDomain() const { return powerDomain_; }
  double Average() const { return GetAverage(TAverageType::avgEMA); }
  double AverageA() const { return GetAverage(TAverageType::avgCMA); }
  double AverageU() const { return GetAverage(showAverage_); }
  int AvgCount() const { return avgCount_; }

  // Stamps kept for the owner; this class only resets them.
  double FirstEntry = 0.0;
  double FirstValidEntry = 0.0;
  double LastEntry = 0.0;

 private:
  Clock& clock_;
  int id_;
  double avgValue_;
  double alpha1_ = 0.95;
  double alpha2_ = 0.95;
  double peakMin_ = 0.0;
  double peakMax_ = 0.0;
  int peakHold_ = 1000;
  int64_t lastPeakMinTime_ = 0;
  int64_t lastPeakMaxTime_ = 0;
  double peakAlpha_ = 0.1;
  double min_ = 0.0;
  double max_ = 0.0;
  double avgValueCMA_;
  int avgCount_ = 0;
  TCoefAvgBuffer cab_;
  double value_;
  TAverageType showAverage_ = TAverageType::avgNone;
  bool powerDomain_ = false;

  // Into and out of the domain the averages are kept in.
  double toAvg(double v) const { return powerDomain_ ? std::pow(10.0, v / 10.0) : v; }
  double fromAvg(double a) const { return powerDomain_ ? 10.0 * std::log10(a) : a; }
};

}  // namespace zk
