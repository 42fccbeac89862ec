#include "data/signal/history.h"
#include "core/nan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>

namespace zk {

namespace {

bool lessX(const TSignalSample& a, const TSignalSample& b) { return a.X < b.X; }
constexpr size_t kMinGrowth = 1024;
}  // namespace

static_assert(std::is_trivially_copyable_v<TSignalSample>, "samples are moved as bytes");

TSampleBuffer::~TSampleBuffer() { std::free(data_); }

void TSampleBuffer::reserve(size_t n) {
  if (n <= capacity_) return;
  void* p = std::realloc(data_, n * sizeof(TSignalSample));
  if (!p) throw std::bad_alloc();
  data_ = static_cast<TSignalSample*>(p);
  capacity_ = n;
}

void TSampleBuffer::push_back(const TSignalSample& s) {
  if (size_ == capacity_) reserve(capacity_ ? capacity_ * 2 : 16);
  data_[size_++] = s;
}

void TSampleBuffer::eraseFront(size_t n) {
  n = std::min(n, size_);
  if (n == 0) return;
  std::memmove(data_, data_ + n, (size_ - n) * sizeof(TSignalSample));
  size_ -= n;
}

TCustomSignalHistory::TCustomSignalHistory() : minMax_{kNaN, kNaN, kNaN, kNaN}, xGranularity_(0.1 / 86400.0) {
  (void)xGranularity_;
}

TCustomSignalHistory::~TCustomSignalHistory() = default;

void TCustomSignalHistory::append(List& l, double X, double Y) {
  if (l.size() == l.capacity()) l.reserve(l.size() + std::max(kMinGrowth, l.size() / 16));
  l.push_back({X, Y});
}

size_t TCustomSignalHistory::UnusedSamplesCount() const {
  size_t n = 0;
  for (const List* l : {&samples_, &min_, &avg_, &max_}) n += l->capacity() - l->size();
  return n;
}

size_t TCustomSignalHistory::AllocatedBytes() const {
  size_t n = 0;
  for (const List* l : {&samples_, &min_, &avg_, &max_}) n += l->capacity() * sizeof(TSignalSample);
  return n;
}

void TCustomSignalHistory::SetAverage(int a) {
  a = std::clamp(a, 0, 5);
  if (a != avgThr_) avgThrCnt_ = 0;
  avgThr_ = a;
}

const TCustomSignalHistory::List& TCustomSignalHistory::list(TSignalType ST) const {
  switch (ST) {
    case TSignalType::stRAW:
      return samples_;
    case TSignalType::stMinimum:
      return min_;
    case TSignalType::stMaximum:
      return max_;
    case TSignalType::stAverage:
      return avg_;
    case TSignalType::stReduced:
      return reduced_;
    case TSignalType::stSmooth:
      break;
  }
  return smooth_;
}

TCustomSignalHistory::List& TCustomSignalHistory::list(TSignalType ST) {
  return const_cast<List&>(static_cast<const TCustomSignalHistory*>(this)->list(ST));
}

void TCustomSignalHistory::Clear() {
  // The places stay: a cleared signal usually fills again at the same rate.
  for (List* l : {&samples_, &min_, &avg_, &max_}) l->clear();
  valueSumX_ = valueSumY_ = 0.0;
  valueCounterX_ = valueCounterY_ = 0;
  minMax_ = {kNaN, kNaN, kNaN, kNaN};
  if (dev_) dev_->Clear();
  avgThrCnt_ = 0;
  sortedX_ = false;
  rawAscending_ = true;
  lastPosFirstLeast_ = 0;
}

double TCustomSignalHistory::MinX() const { return std::isnan(minMax_.MinX) ? 0.0 : minMax_.MinX; }
double TCustomSignalHistory::MaxX() const { return std::isnan(minMax_.MaxX) ? 0.0 : minMax_.MaxX; }
double TCustomSignalHistory::MinY() const { return std::isnan(minMax_.MinY) ? 0.0 : minMax_.MinY; }
double TCustomSignalHistory::MaxY() const { return std::isnan(minMax_.MaxY) ? 0.0 : minMax_.MaxY; }

void TCustomSignalHistory::trim(double X) {
  if (maxDuration_ <= 0 || samples_.size() < 2) return;
  const double cut = X - maxDuration_;
  if (!(cut > samples_.front().X)) return;
  if (static_cast<int>(samples_.size()) - lastPosFirstLeast_ <= kTrimBlock) return;
  size_t n = 0;
  if (rawAscending_)
    n = static_cast<size_t>(std::lower_bound(samples_.begin(), samples_.end(), cut,
                                             [](const TSignalSample& s, double x) { return s.X < x; }) -
                            samples_.begin());
  else
    while (n < samples_.size() && samples_[n].X < cut) ++n;
  samples_.eraseFront(n);
  lastPosFirstLeast_ = static_cast<int>(samples_.size());
}

void TCustomSignalHistory::account(double X, double Y) {
  if (std::isnan(minMax_.MinX) || X < minMax_.MinX) minMax_.MinX = X;
  if (std::isnan(minMax_.MaxX) || X > minMax_.MaxX) minMax_.MaxX = X;
  valueSumX_ += X;
  ++valueCounterX_;
  if (std::isnan(Y)) return;
  if (std::isnan(minMax_.MinY) || Y < minMax_.MinY) minMax_.MinY = Y;
  if (std::isnan(minMax_.MaxY) || Y > minMax_.MaxY) minMax_.MaxY = Y;
  valueSumY_ += Y;
  ++valueCounterY_;
  if (calcDeviation_) {
    if (!dev_) dev_ = std::make_unique<TDeviation>();
    dev_->CalculateDeviation(Y, X);
  }
}

void TCustomSignalHistory::AddValue(double X, double Y) {
  try {
    if (!samples_.empty() && X < samples_.back().X) rawAscending_ = false;
    append(samples_, X, Y);
    trim(X);
  } catch (const std::bad_alloc&) {
    // The sample is lost, but the statistics still see the value.
  }
  account(X, Y);
}

int TCustomSignalHistory::find(const List& l, double X, bool sorted) const {
  if (sorted) {
    // Spectra and sweeps write their points in ascending X, pass after pass,
    // into all four series alike: the place is nearly always the one last
    // found or the one after it. Either is taken only when it is the first
    // sample of that X, as the bisection would find it.
    for (const size_t h : {findHint_, findHint_ + 1})
      if (h < l.size() && l[h].X == X && (h == 0 || l[h - 1].X < X)) {
        findHint_ = h;
        return static_cast<int>(h);
      }
    auto it =
        std::lower_bound(l.begin(), l.end(), X, [](const TSignalSample& s, double x) { return s.X < x; });
    if (it != l.end() && it->X == X) {
      findHint_ = static_cast<size_t>(it - l.begin());
      return static_cast<int>(findHint_);
    }
    return -1;
  }
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].X == X) return static_cast<int>(i);
  return -1;
}

void TCustomSignalHistory::sortAll() {
  for (List* l : {&samples_, &min_, &avg_, &max_}) std::stable_sort(l->begin(), l->end(), lessX);
  sortedX_ = true;
  rawAscending_ = true;
}

void TCustomSignalHistory::UpdateValue(double X, double Y, bool DoSort, bool IsLast) {
  int i = find(samples_, X, sortedX_);
  if (i >= 0) {
    samples_[static_cast<size_t>(i)].Y = Y;
  } else {
    append(samples_, X, Y);
    sortedX_ = false;
    rawAscending_ = false;
  }

  const double a = 1.0 / (avgThrCnt_ + 1);
  if (IsLast && avgThrCnt_ <= kAverageTable[avgThr_]) ++avgThrCnt_;

  // A missing value leaves the derived series as they are; a derived point
  // that has no value yet takes the first real one.
  auto derived = [&](List& l, auto merge) {
    // Bisection only on a list known to be sorted: on an unsorted one it
    // would miss the point and add a second one at the same X.
    const int j = find(l, X, sortedX_);
    if (j >= 0) {
      TSignalSample& d = l[static_cast<size_t>(j)];
      if (std::isnan(d.Y))
        d.Y = Y;
      else if (!std::isnan(Y))
        d.Y = merge(d.Y);
    } else {
      append(l, X, Y);
      sortedX_ = false;
    }
  };
  derived(avg_, [&](double old) { return (1.0 - a) * old + a * Y; });
  derived(min_, [&](double old) { return std::min(old, Y); });
  derived(max_, [&](double old) { return std::max(old, Y); });

  if (!sortedX_ && DoSort) sortAll();
  account(X, Y);
}

PSignalSample TCustomSignalHistory::AppendValue(double X) {
  const int i = find(samples_, X, sortedX_);
  if (i >= 0) return &samples_[static_cast<size_t>(i)];
  const int n = static_cast<int>(samples_.size());
  const double Y = n >= 2 ? InterpolateLineX(0, n - 1, TSignalType::stRAW, X) : 0.0;
  append(samples_, X, Y);
  sortedX_ = false;
  rawAscending_ = false;
  UpdateValue(X, Y, true, false);
  // Sorting has moved it: look it up again.
  return &samples_[static_cast<size_t>(find(samples_, X, sortedX_))];
}

int TCustomSignalHistory::GetSamplesCount(TSignalType ST) const { return static_cast<int>(list(ST).size()); }

PSignalSample TCustomSignalHistory::GetSample(int index, TSignalType ST) const {
  const List& l = list(ST);
  if (index < 0 || index >= static_cast<int>(l.size())) return nullptr;
  return const_cast<TSignalSample*>(&l[static_cast<size_t>(index)]);
}

namespace {
// The line through the samples around v, with `key` the coordinate searched
// along and `val` the one answered.
template <typename Key, typename Val>
double interpolate(const TSampleBuffer& l, int first, int last, double v, Key key, Val val) {
  if (first < 0 || last < 0) return 0.0;
  const int count = static_cast<int>(l.size());
  if (count < 2) return 0.0;
  int i;
  if (last >= first) {
    const int end = std::min(last, count - 1);
    i = end + 1;
    for (int j = first; j <= end; ++j)
      if (key(l[static_cast<size_t>(j)]) > v) {
        i = j;
        break;
      }
  } else {
    i = last;
    for (int step = 0; step < first - last + 1 && i < count; ++step, ++i)
      if (key(l[static_cast<size_t>(i)]) < v) break;
  }
  i = std::clamp(i, 1, count - 1);
  const TSignalSample& p0 = l[static_cast<size_t>(i - 1)];
  const TSignalSample& p1 = l[static_cast<size_t>(i)];
  const double k0 = key(p0), k1 = key(p1);
  if (k0 == k1) return 0.0;
  return val(p0) + (val(p1) - val(p0)) * (v - k0) / (k1 - k0);
}
}  // namespace

double TCustomSignalHistory::InterpolateLineX(int FirstIndex, int LastIndex, TSignalType ST,
                                              double XValue) const {
  return interpolate(
      list(ST), FirstIndex, LastIndex, XValue, [](const TSignalSample& s) { return s.X; },
      [](const TSignalSample& s) { return s.Y; });
}

double TCustomSignalHistory::InterpolateLineY(int FirstIndex, int LastIndex, TSignalType ST,
                                              double YValue) const {
  return interpolate(
      list(ST), FirstIndex, LastIndex, YValue, [](const TSignalSample& s) { return s.Y; },
      [](const TSignalSample& s) { return s.X; });
}

THistoryWindow TCustomSignalHistory::CalcWindow(double WindowSpan) const {
  THistoryWindow w;
  if (samples_.empty()) {
    w.WindowEndIndex = -1;
    return w;
  }
  w.WindowEndIndex = static_cast<int>(samples_.size()) - 1;
  w.WindowEnd = samples_.back().X;
  w.ExpectedWindowStart = w.WindowEnd - WindowSpan;
  // The window starts at the last sample before the expected start (the
  // line comes in from the left edge), or at the first sample.
  w.WindowStartIndex = 0;
  if (rawAscending_) {
    const auto it = std::lower_bound(samples_.begin(), samples_.end(), w.ExpectedWindowStart,
                                     [](const TSignalSample& s, double x) { return s.X < x; });
    if (it != samples_.begin()) w.WindowStartIndex = static_cast<int>(it - samples_.begin()) - 1;
  } else {
    for (int i = w.WindowEndIndex; i >= 0; --i)
      if (samples_[static_cast<size_t>(i)].X < w.ExpectedWindowStart) {
        w.WindowStartIndex = i;
        break;
      }
  }
  w.WindowStart = samples_[static_cast<size_t>(w.WindowStartIndex)].X;
  w.WindowSize = w.WindowEnd - w.WindowStart;
  if (WindowSpan > w.WindowSize) w.WindowEnd = w.WindowStart + WindowSpan;
  return w;
}

void ReduceByColumn(std::vector<TSignalSample>& pts, TDownsampleMethod DSM, const chart::IAxis& axis) {
  if (pts.size() <= 2 || DSM == TDownsampleMethod::dmNone) return;
  size_t out = 0;
  size_t i = 0;
  int col = axis.calcPosValue(pts[0].X);
  while (i < pts.size()) {
    size_t j = i + 1;
    TSignalSample best = pts[i];
    double sum = pts[i].Y;
    int next = col;
    // Each point's column is computed once: the first point of the next
    // group ends this one.
    while (j < pts.size() && (next = axis.calcPosValue(pts[j].X)) == col) {
      const TSignalSample& p = pts[j];
      if (DSM == TDownsampleMethod::dmMinimum && p.Y < best.Y) best = p;
      if (DSM == TDownsampleMethod::dmMaximum && p.Y > best.Y) best = p;
      sum += p.Y;
      ++j;
    }
    if (DSM == TDownsampleMethod::dmAverage) {
      best = pts[j - 1];
      best.Y = sum / static_cast<double>(j - i);
    }
    pts[out++] = best;
    i = j;
    col = next;
  }
  pts.resize(out);
}

void TCustomSignalHistory::collect(const List& l, int first, int last, TDownsampleMethod DSM,
                                   chart::IAxis& axis, std::vector<TSignalSample>& out) const {
  out.clear();
  if (first > last) return;
  out.reserve(static_cast<size_t>(last - first + 1));
  for (int i = first; i <= last; ++i) {
    const TSignalSample& s = l[static_cast<size_t>(i)];
    if (!std::isnan(s.Y)) out.push_back(s);  // missing values are never drawn nor merged
  }
  ReduceByColumn(out, DSM, axis);
}

void TCustomSignalHistory::ApplyHistory(TSignalType ST, int StartSample, TDownsampleMethod DSM,
                                        chart::IChart& Chart, bool InvalidateChart, int SerieTag,
                                        double WindowSpan, TPointF ValueModifier, double AddValueY) {
  const List& l = list(ST);
  if (l.empty() || StartSample >= static_cast<int>(l.size())) {
    chart::forEachTagged(Chart, SerieTag, [](chart::ISeries& s) { s.clear(); });
    return;
  }
  chart::AutoRepaintOff repaintOff(Chart);
  int first = std::max(StartSample, 0), last = static_cast<int>(l.size()) - 1;
  if (WindowSpan > 0) {
    const THistoryWindow w = CalcWindow(WindowSpan);
    Chart.bottomAxis().setMinMax(w.WindowStart, w.WindowEnd);
    first = w.WindowStartIndex;
    last = w.WindowEndIndex;
    // A window of no length (one sample so far, as the MPX power has for
    // its first ten seconds) still draws its sample: a reading that is
    // stated beside the chart is shown on it.
    // The window is taken over the raw series; other series are drawn over
    // the same index range as far as they reach.
    last = std::min(last, static_cast<int>(l.size()) - 1);
  }
  std::vector<TSignalSample> pts;
  collect(l, first, last, DSM, Chart.bottomAxis(), pts);
  chart::forEachTagged(Chart, SerieTag, [&](chart::ISeries& s) {
    s.beginUpdate();
    s.clear();
    for (const TSignalSample& p : pts) s.addXY(p.X * ValueModifier.X, p.Y * ValueModifier.Y + AddValueY);
    s.endUpdate();
  });
  if (InvalidateChart) Chart.invalidate();
}

namespace {

// Hands points to a series in small pieces that stay in the cache: a window
// of an hour is several megabytes, which a copy in one piece would run
// through memory twice.
class PieceWriter {
 public:
  explicit PieceWriter(chart::ISeries& s) : s_(s) {}
  ~PieceWriter() { flush(); }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  void add(double x, double y) {
    xs_[n_] = x;
    ys_[n_] = y;
    if (++n_ == kPiece) flush();
  }
  void flush() {
    if (n_ > 0) s_.addXYs(xs_, ys_, n_);
    n_ = 0;
  }

 private:
  static constexpr size_t kPiece = 2048;
  chart::ISeries& s_;
  double xs_[kPiece], ys_[kPiece];
  size_t n_ = 0;
};

}  // namespace

void TCustomSignalHistory::ApplyHistoryFast(TSignalType ST, int StartSample, chart::IChart& Chart,
                                            chart::ISeries& Series, double WindowSpan, THistoryWindow& Win,
                                            TPointF ValueModifier, double AddValueY, bool ByColumn) {
  const List& l = list(ST);
  if (l.empty() || StartSample >= static_cast<int>(l.size())) {
    Series.clear();
    return;
  }
  chart::AutoRepaintOff repaintOff(Chart);
  int first = std::max(StartSample, 0), last = static_cast<int>(l.size()) - 1;
  if (WindowSpan > 0) {
    Win = CalcWindow(WindowSpan);
    first = Win.WindowStartIndex;
    last = std::min(Win.WindowEndIndex, last);  // a lone sample too, as above
  }
  Series.clear();
  // Only the raw list is known to be in ascending X; a negative X scale
  // would turn it round.
  std::optional<chart::ColumnMap> cols;
  if (ByColumn && ST == TSignalType::stRAW && rawAscending_ && ValueModifier.X > 0 && first <= last)
    cols = Series.columnMap();
  Series.beginUpdate();
  {
    PieceWriter out(Series);
    if (cols)
      applyByColumn(l, first, last, *cols, ValueModifier, AddValueY, out);
    else
      for (int i = first; i <= last; ++i) {
        const TSignalSample& s = l[static_cast<size_t>(i)];
        if (std::isnan(s.Y)) continue;
        out.add(s.X * ValueModifier.X, s.Y * ValueModifier.Y + AddValueY);
      }
  }
  Series.endUpdate();
}

template <typename Out>
void TCustomSignalHistory::applyByColumn(const List& l, int first, int last, const chart::ColumnMap& cols,
                                         TPointF ValueModifier, double AddValueY, Out& out) const {
  // The samples the chart would take of the whole window (NaN samples never
  // reach it): those in its range, and the one either side where the line
  // comes in and goes out.
  const auto xOf = [&](const TSignalSample& s) { return s.X * ValueModifier.X; };
  const TSignalSample* b = l.begin() + first;
  const TSignalSample* e = l.begin() + last + 1;
  const TSignalSample* lo =
      std::lower_bound(b, e, cols.lower, [&](const TSignalSample& s, double v) { return xOf(s) < v; });
  for (const TSignalSample* p = lo; p != b;)
    if (!std::isnan((--p)->Y)) {
      lo = p;
      break;
    }
  const TSignalSample* hi =
      std::upper_bound(lo, e, cols.upper, [&](double v, const TSignalSample& s) { return v < xOf(s); });
  for (const TSignalSample* p = hi; p != e; ++p)
    if (!std::isnan(p->Y)) {
      hi = p + 1;
      break;
    }
  // Per column the first, lowest, highest and last point, in their order.
  // Points the chart skips (not finite where it draws them) are left out.
  const double mY = ValueModifier.Y;
  const auto yOf = [&](const TSignalSample& s) { return s.Y * mY + AddValueY; };
  const auto drawn = [&](const TSignalSample& s) {
    return std::isfinite(yOf(s)) && std::isfinite(cols.pixel(xOf(s)));
  };
  const auto colOf = [&](const TSignalSample& s) {
    return static_cast<long>(std::floor(cols.pixel(xOf(s))));
  };
  const TSignalSample* p = lo;
  while (p < hi) {
    if (!drawn(*p)) {
      ++p;
      continue;
    }
    // X ascends, so a column is one run of samples: its end is found by
    // galloping, and the run is then searched for its extremes alone.
    const long c = colOf(*p);
    const auto inColumn = [&](const TSignalSample& q) {
      const double px = cols.pixel(xOf(q));
      return std::isfinite(px) && static_cast<long>(std::floor(px)) == c;
    };
    const TSignalSample* in = p;  // known to be in the column
    size_t step = 1;
    while (static_cast<size_t>(hi - in) > step && inColumn(in[step])) {
      in += step;
      step *= 2;
    }
    const TSignalSample* end = std::partition_point(in + 1, std::min(in + step, hi), inColumn);
    const TSignalSample *cLow = p, *cHigh = p;
    double yLow = yOf(*p), yHigh = yLow;
    // The extremes' values in two independent chains (the loop streams from
    // memory), then their first places within the column, which is cached
    // by now. NaN compares false either way, so gaps never become one.
    {
      double lo2 = yLow, hi2 = yHigh;
      const TSignalSample* q = p + 1;
      for (; q + 1 < end; q += 2) {
        const double y1 = yOf(q[0]), y2 = yOf(q[1]);
        yLow = y1 < yLow ? y1 : yLow;
        yHigh = y1 > yHigh ? y1 : yHigh;
        lo2 = y2 < lo2 ? y2 : lo2;
        hi2 = y2 > hi2 ? y2 : hi2;
      }
      if (q < end) {
        const double y = yOf(*q);
        yLow = y < yLow ? y : yLow;
        yHigh = y > yHigh ? y : yHigh;
      }
      yLow = lo2 < yLow ? lo2 : yLow;
      yHigh = hi2 > yHigh ? hi2 : yHigh;
      while (cLow + 1 < end && yOf(*cLow) != yLow) ++cLow;
      while (cHigh + 1 < end && yOf(*cHigh) != yHigh) ++cHigh;
    }
    if (!std::isfinite(yLow) || !std::isfinite(yHigh)) {
      // An infinite value, which the chart skips: the slow way for this column.
      cLow = cHigh = p;
      yLow = yHigh = yOf(*p);
      for (const TSignalSample* q = p + 1; q < end; ++q) {
        if (!drawn(*q)) continue;
        const double y = yOf(*q);
        if (y < yLow) yLow = y, cLow = q;
        if (y > yHigh) yHigh = y, cHigh = q;
      }
    }
    const TSignalSample* cLast = end - 1;
    while (!drawn(*cLast)) --cLast;
    const TSignalSample* keep[4] = {p, cLow, cHigh, cLast};
    std::sort(keep, keep + 4);
    for (int k = 0; k < 4; ++k)
      if (k == 0 || keep[k] != keep[k - 1]) out.add(xOf(*keep[k]), yOf(*keep[k]));
    p = end;
  }
}

void TCustomSignalHistory::applyParts(TDownsampleMethod DSM, chart::IChart& Chart, int SerieTag,
                                      bool histogram, int HistogramType, bool Mirror, double ValueModifier) {
  ApplyDeviationParts(dev_.get(), DSM, Chart, SerieTag, histogram, HistogramType, Mirror, ValueModifier);
}

void ApplyDeviationParts(const TDeviation* dev_, TDownsampleMethod DSM, chart::IChart& Chart, int SerieTag,
                         bool histogram, int HistogramType, bool Mirror, double ValueModifier) {
  if (!dev_ || dev_->DevCount() == 0) {
    chart::forEachTagged(Chart, SerieTag, [](chart::ISeries& s) { s.clear(); });
    return;
  }
  chart::AutoRepaintOff repaintOff(Chart);
  chart::forEachTagged(Chart, SerieTag, [](chart::ISeries& s) { s.clear(); });
  std::vector<TSignalSample> pts;
  pts.reserve(static_cast<size_t>(dev_->DevCount()));
  for (int i = 0; i < dev_->DevCount(); ++i) {
    const TDevPart* p = dev_->GetDev(i);
    pts.push_back({p->ValueUnmodified, histogram ? static_cast<double>(p->Count) : p->Overshoot});
  }
  ReduceByColumn(pts, DSM == TDownsampleMethod::dmAverage ? TDownsampleMethod::dmNone : DSM,
                 Chart.bottomAxis());
  if (histogram && HistogramType != 0 && HistogramType != 1) return;
  const bool mono = Chart.monochrome();
  const double total = dev_->TotalCount();
  // Mirrored, the points go in from the highest part, so that X rises along the series.
  if (Mirror && !histogram) std::reverse(pts.begin(), pts.end());
  chart::forEachTagged(Chart, SerieTag, [&](chart::ISeries& s) {
    s.beginUpdate();
    for (const TSignalSample& p : pts) {
      const double x = p.X * ValueModifier;
      const chart::Color c = dev_->PointColor(mono, [&](double mv) {
        if (histogram) return x >= mv;
        return Mirror ? x >= mv : x > mv;
      });
      if (histogram) {
        const double y = HistogramType == 0 ? p.Y : p.Y / total * 100.0;
        s.addXY(x, y, {}, c);
      } else {
        s.addXY(Mirror ? -x : x, p.Y, {}, c);
      }
    }
    s.endUpdate();
  });
}

void TCustomSignalHistory::ApplyHistogram(TDownsampleMethod DSM, int HistogramType, chart::IChart& Chart,
                                          int SerieTag, double ValueModifier) {
  applyParts(DSM, Chart, SerieTag, true, HistogramType, false, ValueModifier);
}

void TCustomSignalHistory::ApplyDeviation(TDownsampleMethod DSM, chart::IChart& Chart, int SerieTag,
                                          bool Mirror, double ValueModifier) {
  applyParts(DSM, Chart, SerieTag, false, 0, Mirror, ValueModifier);
}

int TCustomSignalHistory::FindTrigger(TSignalType ST, double TriggerValue, TTriggerDir TriggerDir,
                                      double TriggerX, double TriggerY) const {
  const List& l = list(ST);
  const int n = static_cast<int>(l.size());
  if (n < 2) return -1;
  auto Y = [&](int i) { return l[static_cast<size_t>(i)].Y; };
  int rise = -1, fall = -1;
  for (int i = 1; i < n; ++i) {
    const double y0 = Y(i - 1), y1 = Y(i);
    const double d = y1 - y0;
    if (d > 0 && y0 <= TriggerValue && TriggerValue <= y1) rise = i;
    if (d < 0 && y0 >= TriggerValue && TriggerValue >= y1) fall = i;
    if (rise > 0 && fall > 0 && std::abs(fall - rise) > TriggerX) {
      const bool steep = std::abs(Y(fall) - Y(fall - 1)) > TriggerY;
      if (TriggerDir == TTriggerDir::trgdFall && fall < rise && steep) return fall;
      if (TriggerDir == TTriggerDir::trgdRise && rise < fall && steep) return rise;
    }
  }
  return -1;
}

}  // namespace zk
