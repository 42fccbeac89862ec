#pragma once
// Distribution of MPX peak deviations: one part per 0.1 kHz with its count,
// the number of values at or above it and that number as a percentage
// (the overshoot curve), plus the coloured limit markers of the MPX views.
// Values arrive every 10 ms but the curve is read only on a redraw, so adding
// a value only counts it; the running sums, the overshoot and the min/max
// counts are brought up to date by the first read after it. A TDevPart
// pointer kept across an add shows its new derived fields only after such a
// read. Not shared between threads (the signal store is GUI-thread only).
#include <cstdint>
#include <memory>
#include <vector>

#include "data/chart/chart.h"

namespace zk {

struct TDevPart {
  double ValueUnmodified = 0.0;  // a multiple of 0.1
  uint32_t Count = 0;
  double Overshoot = 0.0;  // percent of all values at or above this part
  uint32_t tIncrement = 0; // values at or above this part
  int64_t tenths = 0;      // ValueUnmodified * 10, the lookup key
};
using PDevPart = TDevPart*;

struct TDevMarker {
  double Value = 0.0;
  chart::Color Color = 0;
  chart::Color Gray = 0;
};
using PDevMarker = TDevMarker*;

class TDeviation {
 public:
  static constexpr int kPremadeParts = 1301;  // 0.0 .. 130.0 kHz

  TDeviation() = default;
  TDeviation(const TDeviation&) = delete;
  TDeviation& operator=(const TDeviation&) = delete;

  void Clear();
  void CalculateDeviation(double AValue, double TS);
  // Replaces the markers; a colour list shorter than the values repeats its
  // last entry (an empty one gives black).
  void AddMarkers(const std::vector<double>& VA, const std::vector<chart::Color>& VC);

  // Reads that see the derived fields (tIncrement, Overshoot, min/max count)
  // update them first.
  PDevPart GetDev(int index) const;
  PDevMarker GetMarker(int index) const;
  // Index of the part with the given tenths (the first of equal ones), -1 when none.
  int PosNextV(int64_t tenths) const;

  void ApplyDeviation(chart::IChart& Chart, int SerieTag, bool Mirror, double ValueModifier) const;
  void ApplyHistogram(chart::IChart& Chart, int SerieTag, int HistogramType, double ValueModifier) const;

  int DevCount() const { return static_cast<int>(parts_.size()); }
  int MarkerCount() const { return static_cast<int>(markers_.size()); }
  PDevPart MinDev() const {
    Refresh();
    return parts_.empty() ? nullptr : parts_.front().get();
  }
  PDevPart MaxDev() const {
    Refresh();
    return parts_.empty() ? nullptr : parts_.back().get();
  }
  PDevPart MinCount() const {
    Refresh();
    return minCount_;
  }
  PDevPart MaxCount() const {
    Refresh();
    return maxCount_;
  }
  int TotalCount() const { return totalCount_; }
  double MinTime() const { return minTime_; }
  double MaxTime() const { return maxTime_; }

  // Colour of a point: green (grey on a monochrome chart), replaced by every
  // marker the point reaches in ascending order.
  template <typename Reached>
  chart::Color PointColor(bool monochrome, Reached reached) const {
    chart::Color c = monochrome ? chart::kDarkGray : chart::kGreen;
    for (const auto& m : markers_)
      if (reached(m->Value)) c = monochrome ? m->Gray : m->Color;
    return c;
  }

 private:
  void Refresh() const {
    if (stale_) Recalculate();
  }
  void Recalculate() const;

  std::vector<std::unique_ptr<TDevPart>> parts_;
  std::vector<std::unique_ptr<TDevMarker>> markers_;
  // Derived from the counts; valid while stale_ is false.
  mutable PDevPart minCount_ = nullptr;
  mutable PDevPart maxCount_ = nullptr;
  mutable bool stale_ = false;
  int totalCount_ = 0;
  double minTime_ = 0.0;
  double maxTime_ = 0.0;
};

// Rounds to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double v);

}  // namespace zk
