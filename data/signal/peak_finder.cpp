#include "data/signal/peak_finder.h"
#include "core/nan.h"
#include "data/chart/balloon_place.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zk {

namespace {
constexpr int kValley = 0;
constexpr int kHump = 1;
// Beyond this the sweep's first step is far below any tuner's resolution.
constexpr double kMaxHalfWindow = 100000;

std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t p = s.find("\r\n", start);
    if (p == std::string::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, p - start));
    start = p + 2;
  }
}
}  // namespace

double AlignToGrid(double X, double S) {
  const double step = std::abs(S);
  const double istep = std::trunc(step);
  if (!std::isfinite(X) || !std::isfinite(S) || istep < 1 || std::abs(X) >= 9e15) return X;
  const int64_t r = static_cast<int64_t>(std::trunc(X)) % static_cast<int64_t>(istep);
  double a = X - static_cast<double>(r);
  if (static_cast<double>(r) > step / 2) a += step;
  if (S < 0) a += step / 2;
  return a;
}

TCustomPeakFinder::TCustomPeakFinder() : balloonTop_(kNaN), balloonLeft_(kNaN), balloonRight_(kNaN), malRef_(kNaN) {
  pool_.reserve(1024);
  peaks_.reserve(1024);
}

TCustomPeakFinder::~TCustomPeakFinder() {
  Clear();
  for (TPeak* p : pool_) {
    delete p->Info;
    delete p;
  }
}

void TCustomPeakFinder::Clear() {
  for (TPeak* p : peaks_) {
    delete p->Info;
    p->Info = nullptr;
    p->Value.X = 0;
    pool_.push_back(p);
  }
  peaks_.clear();
  balloonTop_ = balloonLeft_ = balloonRight_ = kNaN;
  malRef_ = kNaN;
}

void TCustomPeakFinder::toPool() {
  pool_.insert(pool_.end(), peaks_.begin(), peaks_.end());
  peaks_.clear();
}

void TCustomPeakFinder::sortPeaks() {
  std::stable_sort(peaks_.begin(), peaks_.end(), [](const TPeak* a, const TPeak* b) { return a->Value.X < b->Value.X; });
}

PPeak TCustomPeakFinder::GetPeak(int index) const {
  if (index < 0 || index >= PeakCount()) return nullptr;
  return peaks_[static_cast<size_t>(index)];
}

PPeak TCustomPeakFinder::GetFreePeak(double PrefferedX) {
  const float want = static_cast<float>(PrefferedX);
  auto take = [&](auto pred) -> TPeak* {
    auto it = std::find_if(pool_.begin(), pool_.end(), pred);
    if (it == pool_.end()) return nullptr;
    TPeak* p = *it;
    pool_.erase(it);
    return p;
  };
  if (TPeak* p = take([&](const TPeak* p) { return p->Value.X == want; })) return p;
  if (TPeak* p = take([](const TPeak* p) { return p->Info == nullptr || p->Value.X == 0; })) return p;
  return new TPeak();
}

void TCustomPeakFinder::AddPeak(PPeak APeak) {
  if (!APeak) return;
  if (std::find(peaks_.begin(), peaks_.end(), APeak) == peaks_.end()) peaks_.push_back(APeak);
  sortPeaks();
}

TPeakInfo& TCustomPeakFinder::EnsureInfo(TPeak& peak) {
  if (!peak.Info) peak.Info = new TPeakInfo();
  return *peak.Info;
}

PPeak TCustomPeakFinder::FindX(double ValueX) const {
  for (TPeak* p : peaks_)
    if (p->Value.X == ValueX) return p;
  return nullptr;
}

PPeak TCustomPeakFinder::FindNearestX(double ValueX) const {
  double best = ValueX;
  TPeak* res = nullptr;
  for (TPeak* p : peaks_) {
    const double d = std::abs(static_cast<double>(p->Value.X) - ValueX);
    if (d < best) {
      best = d;
      res = p;
    }
  }
  return res;
}

PPeak TCustomPeakFinder::FindNearestX(double ValueX, double Tolerance) const {
  TPeak* p = FindNearestX(ValueX);
  if (p && std::abs(static_cast<double>(p->Value.X) - ValueX) <= Tolerance) return p;
  return nullptr;
}

void TCustomPeakFinder::SetColor(int index, chart::Color value) {
  if (index >= 0 && index < 6) colors_[index] = value;
}

chart::Color TCustomPeakFinder::GetColor(int index) const { return index >= 0 && index < 6 ? colors_[index] : 0; }

void TCustomPeakFinder::average(const std::vector<float>& y, TCustomWindowing& win, int half,
                                std::vector<TPointF>& out) const {
  win.SetNumBins(2 * half + 1);
  const int n = static_cast<int>(y.size());
  const float* w = win.data();
  for (int i = 0; i < n; ++i) {
    const int lo = std::max(0, i - half), hi = std::min(n - 1, i + half);
    double sum = 0, wsum = 0;
    for (int j = lo; j <= hi; ++j) {
      const float v = y[static_cast<size_t>(j)];
      if (std::isnan(v)) continue;  // missing levels take no part
      const double wj = w[j - i + half];
      sum += wj * v;
      wsum += wj;
    }
    out[static_cast<size_t>(i)].Y = wsum != 0 ? static_cast<float>(sum / wsum) : static_cast<float>(kNaN);
  }
}

void TCustomPeakFinder::CalcMinimaMaxima() {
  extrema_.clear();
  const int n = static_cast<int>(movAvgShort_.size());
  enum { flat, rising, falling } state = flat;
  for (int i = 1; i < n; ++i) {
    const float d = movAvgShort_[static_cast<size_t>(i - 1)].Y - movAvgShort_[static_cast<size_t>(i)].Y;
    if (d < 0) {
      if (state != rising) extrema_.push_back({i - 1, kValley});
      state = rising;
    } else if (d == 0) {
      state = flat;
    } else if (d > 0) {
      if (state != falling) extrema_.push_back({i - 1, kHump});
      state = falling;
    }
  }
  if (!extrema_.empty() && extrema_.back().index < n - 1) {
    const float last = movAvgShort_[static_cast<size_t>(n - 1)].Y;
    const float prev = movAvgShort_[static_cast<size_t>(extrema_.back().index)].Y;
    extrema_.push_back({n - 1, last > prev ? kHump : kValley});
  }
}

void TCustomPeakFinder::CalcPeaksA(const TCustomSignalHistory& H, TSignalType ST, double TunerStep,
                                   double MinPeakHeight, TPeakFindMode PFMode, double REF) {
  const int n = H.GetSamplesCount(ST);
  for (auto* a : {&movAvgLong_, &movAvgShort_, &rMin_, &rMax_}) a->assign(static_cast<size_t>(std::max(n, 0)), {});
  smooth_.clear();
  if (n < 2) return;
  std::vector<double> X(static_cast<size_t>(n));
  std::vector<float> Y(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TSignalSample* s = H.GetSample(i, ST);
    X[static_cast<size_t>(i)] = s->X;
    Y[static_cast<size_t>(i)] = static_cast<float>(s->Y);
  }
  const double dx = X[1] - X[0];
  // A sweep must step upwards; a step wider than 300 kHz leaves one-point
  // windows, which the flat windows handle.
  if (!(dx > 0) || 300.0 / dx > kMaxHalfWindow) return;
  const int L = static_cast<int>(std::trunc(300.0 / dx));

  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(X[static_cast<size_t>(i)]);
    movAvgShort_[static_cast<size_t>(i)].X = movAvgLong_[static_cast<size_t>(i)].X = x;
    rMin_[static_cast<size_t>(i)] = rMax_[static_cast<size_t>(i)] = {x, Y[static_cast<size_t>(i)]};
  }
  average(Y, masWin_, L, movAvgShort_);
  average(Y, malWin_, 4 * L, movAvgLong_);
  malRef_ = (static_cast<double>(movAvgLong_.front().Y) + movAvgLong_.back().Y) / 2;

  CalcMinimaMaxima();
  const auto& e = extrema_;
  const int count = static_cast<int>(e.size());
  auto idx = [&](int p) { return static_cast<size_t>(e[static_cast<size_t>(p)].index); };
  auto kind = [&](int p) { return e[static_cast<size_t>(p)].kind; };

  // Envelopes: valleys take the lowest level between their humps, humps the
  // highest level between their valleys.
  for (int p = 1; p + 1 < count; ++p) {
    const bool valley = kind(p - 1) == kHump && kind(p) == kValley && kind(p + 1) == kHump;
    const bool hump = kind(p - 1) == kValley && kind(p) == kHump && kind(p + 1) == kValley;
    if (!valley && !hump) continue;
    const size_t a = idx(p - 1), b = idx(p + 1);
    float level = valley ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    bool any = false;
    for (size_t j = a; j <= b; ++j) {
      const float v = Y[j];
      if (std::isnan(v)) continue;
      level = valley ? std::min(level, v) : std::max(level, v);
      any = true;
    }
    if (!any) continue;
    auto& env = valley ? rMin_ : rMax_;
    for (size_t j = a; j <= b; ++j) env[j].Y = level;
  }

  // Smoothed curve: a cubic Bezier between neighbouring extrema that leaves
  // each of them horizontally.
  TPointF p0{}, p3{};
  bool havePair = false;
  for (int p = 0; p + 1 < count; ++p) {
    const int segs = std::max(static_cast<int>(idx(p + 1) - idx(p)), 10);
    if (kind(p) == kValley && kind(p + 1) == kHump) {
      p0 = rMin_[idx(p)];
      p3 = rMax_[idx(p + 1)];
      havePair = true;
    } else if (kind(p) == kHump && kind(p + 1) == kValley) {
      p0 = rMax_[idx(p)];
      p3 = rMin_[idx(p + 1)];
      havePair = true;
    } else if (!havePair) {
      continue;  // a plateau first: nothing to reuse yet
    }
    const float c = (p0.X + p3.X) / 2;
    const TPointF p1{c, p0.Y}, p2{c, p3.Y};
    for (int i = 0; i < segs; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(segs - 1), u = 1 - t;
      const float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
      smooth_.push_back({b0 * p0.X + b1 * p1.X + b2 * p2.X + b3 * p3.X, b0 * p0.Y + b1 * p1.Y + b2 * p2.Y + b3 * p3.Y});
    }
  }

  toPool();
  for (int p = 1; p + 1 < count; ++p) {
    int b = -1;
    TPointF minStart{}, minEnd{}, size{};
    if (p == 1 && kind(0) == kHump && kind(1) == kValley) {
      b = 0;
      const float xh = static_cast<float>(X[idx(0)]);
      const TPointF v = rMin_[idx(1)];
      minStart = {xh - (v.X - xh) / 2, v.Y};
      minEnd = v;
      size = {v.X - minStart.X, rMax_[idx(0)].Y - v.Y};
    }
    if (p == count - 2 && kind(p) == kValley && kind(p + 1) == kHump) {
      b = p + 1;
      const TPointF v = rMin_[idx(p)];
      const float xh = static_cast<float>(X[idx(p + 1)]);
      minStart = v;
      minEnd = {xh + (xh - v.X) / 2, v.Y};
      size = {minEnd.X - v.X, rMax_[idx(p + 1)].Y - v.Y};
    }
    if (kind(p - 1) == kValley && kind(p) == kHump && kind(p + 1) == kValley) {
      b = p;
      minStart = rMin_[idx(p - 1)];
      minEnd = rMin_[idx(p + 1)];
      size = {minEnd.X - minStart.X, rMax_[idx(p)].Y - std::min(minStart.Y, minEnd.Y)};
    }
    if (b < 0) continue;
    const size_t i = idx(b);
    const bool stands = PFMode == TPeakFindMode::pfmAutoRef ? movAvgShort_[i].Y > movAvgLong_[i].Y
                                                            : rMax_[i].Y >= REF;
    if (!stands || !(size.Y >= MinPeakHeight)) continue;
    const double a = AlignToGrid(X[i], TunerStep);
    TPeak* peak = GetFreePeak(a);
    peaks_.push_back(peak);
    peak->Value = {static_cast<float>(a), rMax_[i].Y};
    peak->ValueUnAligned = {static_cast<float>(X[i]), rMax_[i].Y};
    peak->MinStart = minStart;
    peak->MinEnd = minEnd;
    peak->Size = size;
    peak->isManual = 0;
  }
  sortPeaks();
}

void TCustomPeakFinder::CalcPeaks(const TCustomSignalHistory& H, TSignalType ST, double TunerStep, double YValue,
                                  TPeakFindMethod FindMethod) {
  toPool();
  const int n = H.GetSamplesCount(ST);
  if (n < 2) return;
  auto Xs = [&](int i) { return H.GetSample(i, ST)->X; };
  auto Ys = [&](int i) { return H.GetSample(i, ST)->Y; };
  auto add = [&](double x, double y) {
    const double a = AlignToGrid(x, TunerStep);
    TPeak* p = GetFreePeak(a);
    peaks_.push_back(p);
    p->Value = {static_cast<float>(a), static_cast<float>(y)};
    p->ValueUnAligned = {static_cast<float>(x), static_cast<float>(y)};
  };
  auto taken = [&](int i) { return FindX(static_cast<float>(AlignToGrid(Xs(i), TunerStep))) != nullptr; };
  if (FindMethod == TPeakFindMethod::pfEvery100) {
    const double last = Xs(n - 1);
    for (int k = 0;; ++k) {
      const double x = Xs(0) + 0.1 * k;
      if (!(x < last)) break;
      const double a = AlignToGrid(x, TunerStep);
      TPeak* p = GetFreePeak(a);
      peaks_.push_back(p);
      p->Value = {static_cast<float>(x), static_cast<float>(H.InterpolateLineX(0, n - 1, ST, x))};
      p->ValueUnAligned = p->Value;
    }
    sortPeaks();
    return;
  }
  enum { flat, rising, falling } state = flat;
  int best = -1;
  double bestLevel = 0;
  for (int i = 1; i < n; ++i) {
    const double d = Ys(i - 1) - Ys(i);
    int turn = -1;
    if (d < 0) {
      if (state != rising) turn = i;
      state = rising;
    } else if (d > 0) {
      if (state != falling) {
        turn = i - 1;
        if (FindMethod == TPeakFindMethod::pfAll && Ys(i - 1) >= YValue && !taken(i - 1)) add(Xs(i - 1), Ys(i - 1));
      }
      state = falling;
    } else if (d == 0) {
      state = flat;
    }
    if (turn >= 0 && Ys(turn) > bestLevel) {
      best = turn;
      bestLevel = Ys(turn);
    }
    if (FindMethod == TPeakFindMethod::pfHighest && state == falling && Ys(i - 1) > YValue && YValue >= Ys(i) &&
        best >= 0) {
      if (!taken(best)) add(Xs(best), Ys(best));
      best = -1;
      bestLevel = 0;
    }
  }
  sortPeaks();
}

void TCustomPeakFinder::FillSmooth(TCustomSignalHistory& H) const {
  H.Clear();
  for (const TPointF& p : smooth_) H.AddValue(p.X, p.Y);
}

// One drawing of the finder's balloons on a chart (DrawBalloons), step by
// step: each station's wish (its lines measured), the layout (again, clear
// of the labels the chart adds later, where they ask for room), what the
// finder and the chart keep of it, then the stems and marks and over them
// the boxes with their texts.
class TCustomPeakFinder::TBalloonDrawing {
 public:
  TBalloonDrawing(TCustomPeakFinder& pf, chart::IChart& chart, TPointF modifier, int padding)
      : pf_(pf),
        chart_(chart),
        canvas_(chart.canvas()),
        modifier_(modifier),
        padding_(padding),
        active_(pf.FindNearestX(pf.currXRef_, 0)),
        signWidth_(canvas_.textWidth(sign_)) {}

  // Each station's balloon as the layout takes it: where its point is, its
  // lines measured and its compact first line (the frequency without its
  // unit: the first line up to its first space, the sign right after it).
  void measure(const TOnPeakInfo& text) {
    for (const TPeak* peak : pf_.peaks_) {
      TPlaced b;
      b.lines = splitLines(textOf(*peak, text));
      for (const auto& l : b.lines) {
        b.wish.lineWidths.push_back(canvas_.textWidth(l));
        b.wish.lineHeights.push_back(canvas_.textHeight(l));
      }
      if (!b.lines.empty())
        if (const size_t space = b.lines.front().find(' '); space != std::string::npos && space > 0) {
          b.compact = b.lines.front().substr(0, space);
          b.wish.compactWidth = canvas_.textWidth(b.compact) + signWidth_;
        }
      // Inside the plot with the box's one-pixel border.
      const int x = chart_.bottomAxis().calcPosValue(static_cast<double>(peak->ValueUnAligned.X) * modifier_.X);
      const int y = chart_.leftAxis().calcPosValue(static_cast<double>(peak->Value.Y) * modifier_.Y);
      b.wish.spot = {x, y, 0, 0, padding_, 1};
      // Where the plot cannot hold every balloon whole, the strongest
      // stations keep theirs first. The station tuned to ranks by its level
      // too: a band reads alike whichever station the receiver is on, and a
      // band file shows as the band scan showed it.
      b.wish.rank = static_cast<double>(peak->Value.Y);
      b.wish.signWidth = signWidth_;
      placed_.push_back(std::move(b));
    }
  }

  // The layout clear of taken, above the traces the chart shows (so that
  // no box hides a peak, the station's own or a neighbour's, or its
  // flanks); where labels the chart adds later would find no place beside
  // these balloons, laid out again clear of the places those labels take.
  void layOut(std::vector<chart::Rect> taken, const TBalloonReserve& reserve) {
    std::vector<chart::BalloonWish> wishes;
    for (const TPlaced& b : placed_) wishes.push_back(b.wish);
    const chart::TraceTops tops = chart::TraceTopsOf(chart_);
    const chart::Rect plot = chart_.plotRect();
    std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, taken, plot, tops);
    if (reserve) {
      std::vector<chart::Rect> balloons;
      for (const chart::BalloonFit& f : fits)
        if (f.lines > 0) balloons.push_back(f.box.grown(1));
      if (const std::vector<chart::Rect> more = reserve(taken, balloons); !more.empty()) {
        taken.insert(taken.end(), more.begin(), more.end());
        fits = chart::LayOutBalloons(wishes, taken, plot, tops);
      }
    }
    for (size_t i = 0; i < placed_.size(); ++i) placed_[i].fit = fits[i];
  }

  // What the finder keeps of the drawing (every station, the boxes shown
  // and their marks) and the chart (the boxes' places taken; the whole
  // text of a balloon shortened or left out as the hint of its box, or of
  // its station's mark).
  void keep() {
    for (const TPlaced& b : placed_) {
      const chart::Rect mark = chart::AnchorMark(b.wish.spot);
      std::string whole;
      for (const auto& l : b.lines) whole += (whole.empty() ? "" : "\n") + l;
      pf_.drawn_.push_back({b.wish, b.fit, whole});
      if (b.fit.compact || b.fit.lines < static_cast<int>(b.lines.size()))
        canvas_.addHint(b.fit.lines > 0 ? b.fit.box : mark.grown(3), whole);
      if (b.fit.lines == 0) continue;
      pf_.boxes_.push_back(b.fit.box);
      pf_.boxMarks_.push_back(mark);
      canvas_.markTaken(b.fit.box.grown(1), b.fit.compact ? b.compact + sign_ : b.lines.front());
      all_ = all_.united(b.fit.box);
    }
  }

  // The stems and the stations' marks first, the boxes with their texts
  // over them: a stem that runs up past a balloon stacked below its own,
  // or a mark a box was placed over, goes behind that box, never across
  // its text.
  void draw() {
    for (size_t i = 0; i < placed_.size(); ++i) {
      if (placed_[i].fit.lines == 0) continue;
      const chart::BalloonStem stem = chart::StemOf(placed_[i].wish.spot, placed_[i].fit.box);
      if (stem.y1 != stem.y2) canvas_.drawLine(stem.x, stem.y1, stem.x, stem.y2, colour(i, 2));
      if (stem.x2 != stem.x) canvas_.drawLine(stem.x, stem.y2, stem.x2, stem.y2, colour(i, 2));
    }
    for (size_t i = 0; i < placed_.size(); ++i)
      canvas_.fillRect(chart::AnchorMark(placed_[i].wish.spot), colour(i, 2));
    for (size_t i = 0; i < placed_.size(); ++i) drawBox(i);
  }

  // The extent of the boxes drawn, in chart units (NaN when none was).
  void keepExtents() const {
    if (pf_.boxes_.empty()) return;
    pf_.balloonTop_ = chart_.leftAxis().calcPosPoint(all_.top);
    pf_.balloonLeft_ = chart_.bottomAxis().calcPosPoint(all_.left);
    pf_.balloonRight_ = chart_.bottomAxis().calcPosPoint(all_.right);
  }

 private:
  struct TPlaced {
    chart::BalloonWish wish;
    chart::BalloonFit fit;
    std::vector<std::string> lines;
    std::string compact;  // the first line without its unit
  };

  // The balloon's text from the owner; without one its frequency (the
  // band scan's kHz read as MHz) and level.
  static std::string textOf(const TPeak& peak, const TOnPeakInfo& text) {
    std::string out;
    if (text) {
      text(peak, out);
      return out;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f MHz\r\n%.1f dB\xC2\xB5V", peak.Value.X / 1000.0,
                  static_cast<double>(peak.Value.Y));
    return buf;
  }
  chart::Color colour(size_t i, int activeIndex) const {
    return pf_.colors_[pf_.peaks_[i] == active_ ? activeIndex : activeIndex + 1];
  }
  // The box of balloon i, with its border, and its lines: the frequency
  // and the sign right after it centred as one in a compact box's tighter
  // room, else the lines shown each centred, the last of a shortened
  // balloon with the sign after it, centred as one.
  void drawBox(size_t i) {
    const TPlaced& b = placed_[i];
    if (b.fit.lines == 0) return;
    const chart::Color fg = colour(i, 4);
    canvas_.fillRect(b.fit.box.grown(1), colour(i, 2));
    canvas_.fillRect(b.fit.box, colour(i, 0));
    if (b.fit.compact) {
      const int tx = b.fit.box.left + (b.fit.box.width() - b.wish.compactWidth) / 2;
      const int top = b.fit.box.top + (b.fit.box.height() - b.wish.lineHeights.front()) / 2;
      canvas_.drawText(tx, top, b.compact, fg);
      canvas_.drawText(tx + canvas_.textWidth(b.compact), top, sign_, fg);
      return;
    }
    const bool shortened = b.fit.lines < static_cast<int>(b.lines.size());
    int ty = b.fit.box.top + padding_;
    for (int k = 0; k < b.fit.lines; ++k) {
      const bool signed_ = shortened && k == b.fit.lines - 1;
      const int width = b.wish.lineWidths[k] + (signed_ ? signWidth_ : 0);
      const int tx = b.fit.box.left + (b.fit.box.width() - width) / 2;
      canvas_.drawText(tx, ty, b.lines[k], fg);
      if (signed_) canvas_.drawText(tx + width - signWidth_, ty, sign_, fg);
      ty += b.wish.lineHeights[k];
    }
  }

  TCustomPeakFinder& pf_;
  chart::IChart& chart_;
  chart::ICanvas& canvas_;
  const TPointF modifier_;
  const int padding_;
  const TPeak* const active_;
  // A shortened balloon carries the sign right after its last line.
  const std::string sign_ = chart::kShortenedSign;
  const int signWidth_;
  std::vector<TPlaced> placed_;
  chart::Rect all_{};
};

void TCustomPeakFinder::DrawBalloons(chart::IChart& AChart, int SerieTag, const TOnPeakInfo& OnPeakInfo,
                                     TPointF ValueModifier, int Padding,
                                     std::span<const chart::Rect> keepClear, const TBalloonReserve& reserve) {
  boxes_.clear();
  boxMarks_.clear();
  drawn_.clear();
  drawnOn_ = &AChart;
  balloonTop_ = balloonLeft_ = balloonRight_ = kNaN;
  chart::ISeries* series = nullptr;
  for (size_t i = 0; i < AChart.seriesCount() && !series; ++i)
    if (AChart.series(i).tag() == SerieTag) series = &AChart.series(i);
  if (!series || series->count() == 0 || !series->active()) return;

  chart::ICanvas& canvas = AChart.canvas();
  canvas.setClip(AChart.plotRect());
  // What the balloons stay clear of: the places kept clear and those the
  // chart's drawing took before them (every other station's mark is the
  // layout's own: a box over a mark hides where that station is).
  std::vector<chart::Rect> taken(keepClear.begin(), keepClear.end());
  for (const chart::Rect& r : canvas.takenAreas()) taken.push_back(r);
  TBalloonDrawing drawing(*this, AChart, ValueModifier, Padding);
  drawing.measure(OnPeakInfo);
  drawing.layOut(std::move(taken), reserve);
  drawing.keep();
  drawing.draw();
  canvas.resetClip();
  drawing.keepExtents();
}

}  // namespace zk
