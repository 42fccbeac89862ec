/*
 * Builds a histogram of deviation values in 0.1 steps and draws it as an overshoot curve or a
 * count histogram on tagged chart series. CalculateDeviation only counts and marks the derived
 * fields stale; readers call Refresh, so Recalculate runs once per batch of adds. Parts stay
 * sorted by tenths, and value-sorted markers colour the points.
 */
#include "data/signal/deviation.h"

#include <algorithm>
#include <cmath>

#include "core/colors.h"

namespace zk {

double RoundHalfEven(double v) {
  const double f = std::floor(v);
  const double d = v - f;
  if (d > 0.5) return f + 1.0;
  if (d < 0.5) return f;
  // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -0.5 gives 0.
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

void TDeviation::Clear() {
  parts_.clear();
  minCount_ = maxCount_ = nullptr;
  stale_ = false;
  totalCount_ = 0;
  minTime_ = maxTime_ = 0.0;
}

int TDeviation::PosNextV(int64_t tenths) const {
  size_t lo = 0, hi = parts_.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (parts_[mid]->tenths < tenths)
      lo = mid + 1;
    else
      hi = mid;
  }
  // Binary search finds the first part not below tenths, which is returned only on an exact match.
  if (lo < parts_.size() && parts_[lo]->tenths == tenths) return static_cast<int>(lo);
  return -1;
}

void TDeviation::CalculateDeviation(double AValue, double TS) {
  if (std::isnan(AValue)) return;  // a missing reading is not a deviation of 0
  if (minTime_ == 0.0) minTime_ = TS;
  maxTime_ = TS;
  if (parts_.empty()) {
    // The first reading premakes parts 0.0 to 130.0 with count 0, so the curve covers that range
    // even where nothing landed.
    parts_.reserve(kPremadeParts + 16);
    for (int i = 0; i < kPremadeParts; ++i) {
      auto p = std::make_unique<TDevPart>();
      p->ValueUnmodified = i / 10.0;
      p->tenths = i;
      parts_.push_back(std::move(p));
    }
  }
  // Example: 75.04 gives key 750, offset 750 from part 0, so part 750 is counted directly.
  const double n = RoundHalfEven(AValue * 10.0);
  // Far outside any real deviation; keep the key representable.
  const int64_t key = static_cast<int64_t>(std::clamp(n, -1e15, 1e15));
  // The premade parts are consecutive tenths, so nearly every key is found by
  // its offset from the first part without a search.
  int pos = -1;
  const int64_t off = key - parts_.front()->tenths;
  // A part inserted outside the premade run (key -5, say) shifts the offsets; the tenths check
  // then sends the lookup to PosNextV.
  if (off >= 0 && off < static_cast<int64_t>(parts_.size()) && parts_[static_cast<size_t>(off)]->tenths == key)
    pos = static_cast<int>(off);
  else
    pos = PosNextV(key);
  if (pos >= 0) {
    ++parts_[static_cast<size_t>(pos)]->Count;
  } else {
    auto p = std::make_unique<TDevPart>();
    p->ValueUnmodified = static_cast<double>(key) / 10.0;
    p->tenths = key;
    p->Count = 1;
    // A new key goes in at its sorted place, keeping parts_ ordered for both lookups.
    auto it = std::lower_bound(parts_.begin(), parts_.end(), key,
                               [](const std::unique_ptr<TDevPart>& a, int64_t k) { return a->tenths < k; });
    parts_.insert(it, std::move(p));
  }
  ++totalCount_;
  stale_ = true;
}

void TDeviation::Recalculate() const {
  stale_ = false;
  uint32_t acc = 0;
  minCount_ = maxCount_ = nullptr;
  // Walking from the highest part down, tIncrement sums the counts at or above each part: counts
  // 2, 1, 1 at 0.0, 0.1, 0.2 give 4, 2, 1 and overshoots 100, 50, 25.
  for (size_t i = parts_.size(); i-- > 0;) {
    TDevPart* p = parts_[i].get();
    acc += p->Count;
    p->tIncrement = acc;
    // Strict comparisons from the top keep the highest part among equal counts; untouched premade
    // parts make the minimum count 0.
    if (!minCount_ || p->Count < minCount_->Count) minCount_ = p;
    if (!maxCount_ || p->Count > maxCount_->Count) maxCount_ = p;
  }
  const double ref = parts_.front()->tIncrement;
  for (auto& p : parts_) p->Overshoot = ref > 0 ? p->tIncrement / ref * 100.0 : 0.0;
}

void TDeviation::AddMarkers(const std::vector<double>& VA, const std::vector<chart::Color>& VC) {
  markers_.clear();
  for (size_t j = 0; j < VA.size(); ++j) {
    auto m = std::make_unique<TDevMarker>();
    m->Value = VA[j];
    m->Color = VC.empty() ? 0 : (j < VC.size() ? VC[j] : VC.back());
    m->Gray = Desaturate(m->Color);
    markers_.push_back(std::move(m));
  }
  // stable_sort keeps the given order among equal values, so in PointColor the later of them wins.
  std::stable_sort(markers_.begin(), markers_.end(),
                   [](const auto& a, const auto& b) { return a->Value < b->Value; });
}

PDevPart TDeviation::GetDev(int index) const {
  Refresh();
  if (index < 0 || index >= static_cast<int>(parts_.size())) return nullptr;
  return parts_[static_cast<size_t>(index)].get();
}

PDevMarker TDeviation::GetMarker(int index) const {
  if (index < 0 || index >= static_cast<int>(markers_.size())) return nullptr;
  return markers_[static_cast<size_t>(index)].get();
}

void TDeviation::ApplyDeviation(chart::IChart& Chart, int SerieTag, bool Mirror, double ValueModifier) const {
  if (parts_.empty()) return;
  Refresh();
  const bool mono = Chart.monochrome();
  chart::forEachTagged(Chart, SerieTag, [&](chart::ISeries& s) {
    s.clear();
    s.beginUpdate();
    // Mirrored, the parts go in from the highest: X keeps rising along the
    // series, as the markers' read-outs and the series' own drawing expect.
    auto add = [&](const TDevPart& p) {
      const double v = p.ValueUnmodified;
      // Mirrored, a point takes a marker at its own value; otherwise it takes only markers below
      // it.
      const chart::Color c = PointColor(mono, [&](double mv) { return Mirror ? v >= mv : v > mv; });
      const double x = ValueModifier * v;
      s.addXY(Mirror ? -x : x, p.Overshoot, {}, c);
    };
    if (Mirror)
      for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) add(**it);
    else
      for (const auto& p : parts_) add(*p);
    s.endUpdate();
  });
}

void TDeviation::ApplyHistogram(chart::IChart& Chart, int SerieTag, int HistogramType, double ValueModifier) const {
  if (parts_.empty()) return;
  Refresh();
  const bool mono = Chart.monochrome();
  chart::forEachTagged(Chart, SerieTag, [&](chart::ISeries& s) {
    s.clear();
    // Types other than 0 (counts) and 1 (share of all values) leave the series empty.
    if (HistogramType != 0 && HistogramType != 1) return;
    s.beginUpdate();
    for (const auto& p : parts_) {
      const double x = p->ValueUnmodified * ValueModifier;
      const chart::Color c = PointColor(mono, [&](double mv) { return x >= mv; });
      const double y = HistogramType == 0 ? static_cast<double>(p->Count)
                                          : static_cast<double>(p->Count) / totalCount_;
      s.addXY(x, y, {}, c);
    }
    s.endUpdate();
  });
}

}  // namespace zk
