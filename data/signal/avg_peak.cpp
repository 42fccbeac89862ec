/*
 * Feeds readings into a per-meter averager that keeps exponential, simple and cumulative averages
 * (in value or power domain), raw extremes, and peaks of the exponential average. PutValue updates
 * everything per reading; GetAverage converts back.
 */
#include "data/signal/avg_peak.h"
#include "core/nan.h"

#include <cmath>
#include <limits>

namespace zk {

TAvgPeak::TAvgPeak(int ID, Clock& clock) : clock_(clock), id_(ID), avgValue_(kNaN), avgValueCMA_(kNaN), value_(kNaN) {
  cab_.BufSize = kSmaSize;
  cab_.Reset();
}

void TAvgPeak::Clear() {
  avgValue_ = avgValueCMA_ = value_ = kNaN;
  peakMin_ = peakMax_ = min_ = max_ = 0.0;
  lastPeakMinTime_ = lastPeakMaxTime_ = 0;
  avgCount_ = 0;
  FirstEntry = FirstValidEntry = LastEntry = 0.0;
  cab_.Reset();
}

void TAvgPeak::PutValueA(double AValue) {
  peakHold_ = 0;
  PutValue(AValue);
}

void TAvgPeak::PutValue(double AValue) {
  if (std::isnan(AValue)) return;
  value_ = AValue;
  // The averages live in their own domain; value, extremes and peaks stay in the values' units.
  const double a = toAvg(AValue);
  // A NaN average marks an empty averager (after construction or Clear); the first reading seeds
  // every average and extreme.
  if (std::isnan(avgValue_)) {
    avgValue_ = avgValueCMA_ = a;
    peakMin_ = peakMax_ = min_ = max_ = AValue;
    cab_.Add(static_cast<float>(a));
    avgCount_ = 1;
    return;
  }
  const double alpha = a > avgValue_ ? alpha1_ : alpha2_;
  // The old average weighs alpha: with 0.95, an average of 10 and a reading of 20 give 10.5.
  avgValue_ = avgValue_ * alpha + (1.0 - alpha) * a;
  avgValueCMA_ = (a + avgCount_ * avgValueCMA_) / (avgCount_ + 1);
  ++avgCount_;
  cab_.Add(static_cast<float>(a));

  const double ema = fromAvg(avgValue_);
  const int64_t now = clock_.nowMs();
  // After the hold time without a new high, each reading lowers the max peak by the step, since
  // the decay does not refresh the stamp.
  if (peakHold_ > 0 && now - lastPeakMaxTime_ > peakHold_) peakMax_ -= peakAlpha_;
  if (ema > peakMax_) {
    peakMax_ = ema;
    lastPeakMaxTime_ = now;
  }
  if (peakHold_ > 0 && now - lastPeakMinTime_ > peakHold_) peakMin_ += peakAlpha_;
  if (ema < peakMin_) {
    peakMin_ = ema;
    lastPeakMinTime_ = now;
  }
  if (AValue > max_) max_ = AValue;
  if (AValue < min_) min_ = AValue;
}

double TAvgPeak::GetAverage(TAverageType AType) const {
  switch (AType) {
    case TAverageType::avgEMA: return fromAvg(avgValue_);
    case TAverageType::avgSMA: return cab_.Cnt > 0 ? fromAvg(cab_.Avg) : kNaN;
    case TAverageType::avgCMA: return fromAvg(avgValueCMA_);
    case TAverageType::avgNone: break;
  }
  return value_;
}

}  // namespace zk
