#include "data/chart/balloon_place.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace zk::chart {

namespace {

// Moves box up (dir -1) or down (dir 1) until it overlaps no placed box,
// testing from the first placed one again after every move. Each move takes
// the box wholly past the one it overlaps, kBalloonGap beyond it (a box
// that reaches past the other's far edge moves further than their overlap).
// A box nearer to another than clearance counts as overlapping it (their
// borders would meet).
Rect stackClear(Rect box, int dir, const std::vector<Rect>& placed, int clearance) {
  for (size_t k = 0; k < placed.size();) {
    if (!placed[k].grown(clearance).intersects(box)) {
      ++k;
      continue;
    }
    const int move =
        dir < 0 ? placed[k].top - box.bottom - kBalloonGap : placed[k].bottom - box.top + kBalloonGap;
    box.top += move;
    box.bottom += move;
    k = 0;
  }
  return box;
}

Rect atTop(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

bool anchorInPlot(const BalloonSpot& spot, const Rect& plot) {
  return !plot.empty() && spot.anchorX >= plot.left && spot.anchorX <= plot.right;
}

// The borders of two boxes apart, with a pixel between them.
int clearanceOf(const BalloonSpot& spot) { return spot.border > 0 ? 2 * spot.border + 1 : 0; }

// The lower edge's highest place below which the box would not stand above
// its anchor.
int liftOf(const BalloonSpot& spot) { return 2 * spot.padding + kBalloonGap; }

// The left edge of the box centred on the anchor, shifted sideways into the
// plot when its anchor lies in it.
int centredLeft(const BalloonSpot& spot, const Rect& plot) {
  int left = spot.anchorX - spot.width / 2;
  if (anchorInPlot(spot, plot)) {
    const Rect inner = plot.grown(-spot.border);
    left = std::max(inner.left, std::min(left, inner.right - spot.width));
  }
  return left;
}

// The first place of the box: above the anchor, stacked up past the placed
// boxes, shifted sideways into the plot when its anchor lies in it.
Rect firstPlace(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot) {
  const int w = spot.width, h = spot.height;
  return stackClear(atTop(centredLeft(spot, plot), spot.anchorY - liftOf(spot) - h, w, h), -1, placed,
                    clearanceOf(spot));
}

}  // namespace

TraceTops::TraceTops(const Rect& plot, const std::vector<std::vector<Point>>& traces) {
  if (plot.empty()) return;
  left_ = plot.left;
  std::vector<int> top(static_cast<size_t>(plot.width()), INT_MAX);
  bool any = false;
  // A segment takes in each column it crosses the least y it reaches there.
  const auto column = [&](int c, double y) {
    if (c < plot.left || c >= plot.right) return;
    int& t = top[static_cast<size_t>(c - plot.left)];
    t = std::min(t, static_cast<int>(std::floor(y)));
    any = true;
  };
  for (const std::vector<Point>& trace : traces)
    for (size_t i = 1; i < trace.size(); ++i) {
      Point a = trace[i - 1], b = trace[i];
      if (a.x > b.x) std::swap(a, b);
      if (b.x < plot.left || a.x >= plot.right) continue;
      if (a.x == b.x) {
        column(a.x, std::min(a.y, b.y));
        continue;
      }
      const double slope = double(b.y - a.y) / double(b.x - a.x);
      for (int c = std::max(a.x, plot.left); c <= std::min(b.x, plot.right - 1); ++c) {
        // The segment's ends within the column [c, c + 1].
        const double y0 = a.y + slope * (c - a.x), y1 = a.y + slope * (std::min(c + 1, b.x) - a.x);
        column(c, std::min(y0, y1));
      }
    }
  if (!any) return;
  top_ = std::move(top);
  for (size_t len = 2; len <= top_.size(); len *= 2) {
    const std::vector<int>& prev = runs_.empty() ? top_ : runs_.back();
    std::vector<int> next(top_.size() - len + 1);
    for (size_t i = 0; i < next.size(); ++i) next[i] = std::min(prev[i], prev[i + len / 2]);
    runs_.push_back(std::move(next));
  }
}

int TraceTops::highest(int x0, int x1) const {
  x0 = std::max(x0, left_);
  x1 = std::min(x1, left_ + static_cast<int>(top_.size()));
  if (x1 <= x0) return INT_MAX;
  const auto from = static_cast<size_t>(x0 - left_), n = static_cast<size_t>(x1 - x0);
  if (n == 1) return top_[from];
  size_t k = 0;
  while ((size_t{2} << (k + 1)) <= n) ++k;  // runs_[k] holds runs of 2^(k + 1) columns
  const size_t len = size_t{2} << k;
  return std::min(runs_[k][from], runs_[k][from + n - len]);
}

TraceTops TraceTopsOf(IChart& chart) {
  std::vector<std::vector<Point>> traces;
  IAxis& bottom = chart.bottomAxis();
  IAxis& left = chart.leftAxis();
  for (size_t s = 0; s < chart.seriesCount(); ++s) {
    const ISeries& t = chart.series(s);
    if (!t.active() || t.count() < 2) continue;
    traces.emplace_back();
    for (size_t i = 0; i < t.count(); ++i) {
      const double y = t.yValue(i);
      if (!std::isfinite(y)) {  // a gap in the curve
        if (!traces.back().empty()) traces.emplace_back();
        continue;
      }
      traces.back().push_back({bottom.calcPosValue(t.xValue(i)), left.calcPosValue(y)});
    }
  }
  return TraceTops(chart.plotRect(), traces);
}

namespace {

// The rectangle a stem's part covers, one pixel wide.
Rect lineRect(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
}

// The row where a stem meets the side of a box beside its anchor: the
// anchor's own row where the box reaches down to it, else a padding (at
// most half the box) above the box's lower edge.
int stemRowBeside(const BalloonSpot& spot, const Rect& box) {
  const int q = std::min(spot.padding, box.height() / 2);
  return std::max(box.top + q, std::min(spot.anchorY, box.bottom - q));
}

// The free places of one box (FreeBalloonPlace, BesideBalloonPlace): over
// its anchor, its left edges there and, at each, the lowest place free of
// what is in its way; beside its anchor, the nearest.
class FreePlaces {
 public:
  // placed: the boxes, marks and places a box keeps kBalloonGap from and no
  // stem crosses; stems: the other balloons' stems (lineRect), which a box
  // keeps a pixel of air from and no stem crosses; open: the columns of the
  // stations still without a balloon, which a box over its anchor leaves
  // free where it can (their stems rise there later: their boxes would have
  // to stand below it).
  FreePlaces(const BalloonSpot& spot, std::vector<Rect> placed, std::vector<Rect> stems, const Rect& plot,
             const TraceTops& traces, std::vector<int> open = {}, std::vector<int> others = {})
      : spot_(spot), traces_(traces), inner_(plot.grown(-spot.border)), placed_(std::move(placed)),
        stems_(std::move(stems)), open_(std::move(open)), others_(std::move(others)) {
    if (!anchorInPlot(spot, plot) || spot.width > inner_.width() || spot.height > inner_.height()) return;
    ideal_ = spot.anchorY - liftOf(spot);
    // The box over its anchor, the stem a padding in from either corner; at
    // the plot's edges as far over it as the plot lets it be.
    centred_ = centredLeft(spot, plot);
    lo_ = std::max(spot.anchorX - spot.width + spot.padding, inner_.left);
    hi_ = std::min(spot.anchorX - spot.padding, inner_.right - spot.width);
    if (lo_ > hi_) lo_ = hi_ = centred_;
    // Only what lies level with some place over the anchor can be in the
    // way there.
    const Rect over{lo_, inner_.top, hi_ + spot.width, ideal_};
    for (const Rect& r : placed_)
      if (const Rect g = r.grown(sep()); g.intersects(over)) near_.push_back(g);
    for (const Rect& r : stems_)
      if (const Rect g = r.grown(stemAir()); g.intersects(over)) near_.push_back(g);
    // The stem of a box over the anchor rises from the anchor to the box's
    // lower edge: the box stays below whatever lies across its column.
    const auto floor = [&](const Rect& r) {
      if (r.left <= spot.anchorX && spot.anchorX < r.right && r.top < spot.anchorY - 2)
        stemFloor_ = std::max(stemFloor_, r.bottom);
    };
    for (const Rect& r : placed_) floor(r.grown(1));
    for (const Rect& r : stems_) floor(r);
    any_ = true;
  }

  // What a box keeps kBalloonGap (or its border's clearance) from; and the
  // pixel of air a border drawn beside a stem leaves between them.
  int sep() const { return std::max(kBalloonGap, clearanceOf(spot_)); }
  int stemAir() const { return spot_.border + 1; }

  // For the places beside the anchor: what a box keeps clear of, and what
  // a stem may not cross (the boxes with their borders, marks, taken places
  // and the other stems). Made once, when first asked for.
  void besideSurroundings() const {
    if (!around_.empty() || !lines_.empty()) return;
    around_.reserve(placed_.size() + stems_.size());
    lines_.reserve(placed_.size() + stems_.size());
    for (const Rect& r : placed_) around_.push_back(r.grown(sep())), lines_.push_back(r.grown(1));
    for (const Rect& r : stems_) around_.push_back(r.grown(stemAir())), lines_.push_back(r);
  }

  // The lowest free box over the anchor with its left edge at left: from
  // its first place (or lower still under the traces), up past what is in
  // its way, as long as its stem crosses nothing.
  std::optional<Rect> at(int left) const {
    const int w = spot_.width, h = spot_.height, border = spot_.border;
    int bottom = std::min(ideal_, inner_.bottom);
    const int tops = traces_.highest(left - border, left + w + border);
    if (tops != INT_MAX) bottom = std::min(bottom, tops - kTraceClearance - border);
    for (;;) {
      if (bottom - h < inner_.top || bottom < stemFloor_) return std::nullopt;
      const Rect box = atTop(left, bottom - h, w, h);
      const auto hit = std::find_if(near_.begin(), near_.end(), [&](const Rect& r) { return r.intersects(box); });
      if (hit == near_.end()) return box;
      bottom = hit->top;
    }
  }

  // The place that rises least above the first place and moves least to
  // the side (the sum of both; centred first, then left before right),
  // leaving the open columns free where it can: each one it covers counts
  // as a move of twice its width.
  std::optional<Rect> best() const {
    std::optional<Rect> best;
    if (!any_) return best;
    int bestCost = INT_MAX;
    for (int d = 0; d < bestCost; ++d) {
      bool inRange = false;
      for (const int left : {centred_ - d, centred_ + d}) {
        if (left < lo_ || left > hi_) continue;
        inRange = true;
        if (const std::optional<Rect> box = at(left)) {
          const int cost = ideal_ - box->bottom + d + covered(*box) * 2 * spot_.width;
          if (cost < bestCost) best = box, bestCost = cost;
        }
        if (d == 0) break;
      }
      if (!inRange) break;
    }
    return best;
  }

  // How many open columns the box with its border covers.
  int covered(const Rect& box) const {
    return static_cast<int>(std::count_if(open_.begin(), open_.end(), [&](int x) {
      return x >= box.left - spot_.border && x < box.right + spot_.border;
    }));
  }

  // The free place furthest to one side (dir -1 left, 1 right) that the
  // station lets the box take: what it leaves free on the other side.
  std::optional<Rect> furthest(int dir) const {
    if (!any_) return std::nullopt;
    for (int left = dir < 0 ? lo_ : hi_; left >= lo_ && left <= hi_; left -= dir)
      if (const std::optional<Rect> box = at(left)) return box;
    return std::nullopt;
  }

  // The highest free box over the anchor with its left edge at left: from
  // the plot's top (or below whatever lies across its column) down past
  // what is in its way, as long as it stays above its first place and the
  // traces.
  std::optional<Rect> highestAt(int left) const {
    const int w = spot_.width, h = spot_.height, border = spot_.border;
    int lowest = std::min(ideal_, inner_.bottom);
    const int tops = traces_.highest(left - border, left + w + border);
    if (tops != INT_MAX) lowest = std::min(lowest, tops - kTraceClearance - border);
    int top = std::max(inner_.top, stemFloor_ == INT_MIN ? inner_.top : stemFloor_ - h);
    for (;;) {
      if (top + h > lowest) return std::nullopt;
      const Rect box = atTop(left, top, w, h);
      const auto hit = std::find_if(near_.begin(), near_.end(), [&](const Rect& r) { return r.intersects(box); });
      if (hit == near_.end()) return box;
      top = hit->bottom;
    }
  }

  // The places worth trying where balloons are crowded: over the anchor,
  // centred, as far left and right as it may stand and just clear of each
  // other station's column, each at its lowest and at its highest free
  // place (the room below a box at the top is left to a neighbour's box
  // between the stems); beside the anchor, the nearest on either side
  // within reach. The lowest near the middle first.
  std::vector<Rect> candidates(int reach) const {
    std::vector<Rect> out;
    if (!any_) return out;
    const int w = spot_.width, air = spot_.border + 2;
    std::vector<int> lefts{centred_, lo_, hi_};
    for (const int x : others_) {
      if (x + air >= lo_ && x + air <= hi_) lefts.push_back(x + air);
      if (x - air - w >= lo_ && x - air - w <= hi_) lefts.push_back(x - air - w);
    }
    const auto add = [&](const std::optional<Rect>& r) {
      if (r && std::find(out.begin(), out.end(), *r) == out.end()) out.push_back(*r);
    };
    for (const int left : lefts) add(at(left));
    for (const int left : lefts) add(highestAt(left));
    besideSurroundings();
    add(beside(reach, kRight));
    add(beside(reach, kLeft));
    return out;
  }

  // The lowest free box beside the anchor with its left edge at left (right
  // of the anchor or left of it): from where its stem runs level from the
  // anchor, up past what is in its way and until its stem's run along the
  // row passes above what it would cross; none where the stem's rise from
  // the anchor crosses something.
  std::optional<Rect> besideAt(int left, bool right) const {
    const int w = spot_.width, h = spot_.height, b = spot_.border, ax = spot_.anchorX, ay = spot_.anchorY;
    const int q = std::min(spot_.padding, h / 2);
    int bottom = std::min(inner_.bottom, ay + h - q);
    const int tops = traces_.highest(left - b, left + w + b);
    if (tops != INT_MAX) bottom = std::min(bottom, tops - kTraceClearance - b);
    // The run along the row passes above the traces between the station's
    // mark and the box's border.
    const int runTops = right ? traces_.highest(ax + 3, left - b) : traces_.highest(left + w + b, ax - 2);
    if (runTops != INT_MAX && ay > runTops - kTraceClearance) bottom = std::min(bottom, runTops - kTraceClearance + q);
    const int edge = right ? left - 1 : left + w;  // the border's column (StemOf)
    // A stem that ran past another station to its box would seem to lead
    // from that one, and a box over another station seems to be its.
    if (std::any_of(others_.begin(), others_.end(), [&](int x) {
          return (right ? x > ax && x <= edge : x < ax && x >= edge) || (x >= left - b && x < left + w + b);
        }))
      return std::nullopt;
    for (;;) {
      if (bottom - h < inner_.top) return std::nullopt;
      const Rect box = atTop(left, bottom - h, w, h);
      const auto hit =
          std::find_if(around_.begin(), around_.end(), [&](const Rect& r) { return r.intersects(box); });
      if (hit != around_.end()) {
        bottom = hit->top;
        continue;
      }
      const int row = stemRowBeside(spot_, box);
      const auto crosses = [&](const Rect& part) {
        return std::find_if(lines_.begin(), lines_.end(), [&](const Rect& r) { return r.intersects(part); });
      };
      if (row < ay - 2 && crosses(lineRect(ax, row, ax, ay - 3)) != lines_.end()) return std::nullopt;
      if (const auto r = crosses(lineRect(ax, row, edge, row)); r != lines_.end()) {
        bottom = std::min(bottom - 1, r->top - 1 + q);
        continue;
      }
      return box;
    }
  }

  // The beside place with the shortest stem (its run along the row and its
  // rise), at most reach pixels from the station; right before left, or on
  // the one side asked for.
  enum Side { kRight = 1, kLeft = 2, kEither = 3 };
  std::optional<Rect> beside(int reach, Side sides = kEither) const {
    std::optional<Rect> best;
    if (!any_) return best;
    besideSurroundings();
    const int d0 = 2 + kBalloonGap + spot_.border;  // clear of the station's own mark
    // Beyond the nearest other station on a side no box stands: it would
    // stand over that station or its stem run past it.
    int nearRight = INT_MAX, nearLeft = INT_MIN;
    for (const int x : others_) {
      if (x > spot_.anchorX) nearRight = std::min(nearRight, x);
      if (x < spot_.anchorX) nearLeft = std::max(nearLeft, x);
    }
    int bestCost = INT_MAX;
    for (int d = d0; d - d0 <= reach && d < bestCost; ++d) {
      bool inRange = false;
      for (const bool right : {true, false}) {
        if (!(sides & (right ? kRight : kLeft))) continue;
        const int left = right ? spot_.anchorX + d : spot_.anchorX - d - spot_.width;
        if (left < inner_.left || left + spot_.width > inner_.right) continue;
        if (right ? left + spot_.width + spot_.border > nearRight : left - spot_.border <= nearLeft) continue;
        inRange = true;
        if (const std::optional<Rect> box = besideAt(left, right)) {
          const int cost = d + spot_.anchorY - stemRowBeside(spot_, *box);
          if (cost < bestCost) best = box, bestCost = cost;
        }
      }
      if (!inRange) break;
    }
    return best;
  }

 private:
  BalloonSpot spot_;
  const TraceTops& traces_;
  Rect inner_;
  bool any_ = false;
  int ideal_ = 0, centred_ = 0, lo_ = 0, hi_ = 0;
  int stemFloor_ = INT_MIN;
  std::vector<Rect> placed_, stems_, near_;
  mutable std::vector<Rect> around_, lines_;
  std::vector<int> open_;
  std::vector<int> others_;  // the other stations' columns
};

}  // namespace

std::optional<Rect> FreeBalloonPlace(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot,
                                     const TraceTops& traces, const std::vector<Rect>& stems) {
  return FreePlaces(spot, placed, stems, plot, traces).best();
}

std::optional<Rect> BesideBalloonPlace(const BalloonSpot& spot, const std::vector<Rect>& placed,
                                       const std::vector<Rect>& stems, const Rect& plot, const TraceTops& traces,
                                       const std::vector<int>& stations, int reach) {
  return FreePlaces(spot, placed, stems, plot, traces, {}, stations).beside(reach);
}

Rect PlaceBalloon(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot) {
  if (const std::optional<Rect> free = FreeBalloonPlace(spot, placed, plot)) return *free;
  return firstPlace(spot, placed, plot);
}

int BalloonLineRoom(int lineHeight, int padding, int border) {
  BalloonSpot spot;
  spot.padding = padding;
  return border + lineHeight + 2 * padding + liftOf(spot);
}

Rect AnchorMark(const BalloonSpot& spot) {
  return {spot.anchorX - 2, spot.anchorY - 2, spot.anchorX + 2, spot.anchorY + 2};
}

namespace {

int lineCount(const BalloonWish& w) {
  return static_cast<int>(std::min(w.lineWidths.size(), w.lineHeights.size()));
}

// What a balloon shows: its first n lines, or (n 1, compact) its compact
// first line.
struct Form {
  int lines = 0;
  bool compact = false;
};

// The spot of a balloon showing its first n lines: as wide as its widest
// line, and as its last one with the shortened sign where it shows fewer
// lines than it has; or showing its compact first line (CompactSpot).
BalloonSpot withLines(const BalloonWish& w, Form f) {
  if (f.compact) return CompactSpot(w);
  BalloonSpot s = w.spot;
  int width = 0, height = 0;
  for (int k = 0; k < f.lines; ++k) {
    width = std::max(width, w.lineWidths[k]);
    height += w.lineHeights[k];
  }
  if (f.lines > 0 && f.lines < lineCount(w)) width = std::max(width, w.lineWidths[f.lines - 1] + w.signWidth);
  s.width = width + 2 * s.padding;
  s.height = height + 2 * s.padding;
  return s;
}
BalloonSpot withLines(const BalloonWish& w, int n) { return withLines(w, Form{n, false}); }

// Whether a balloon has a compact first line narrower than its first line
// (with the sign where it has more): only such a one takes less room.
bool hasCompact(const BalloonWish& w) {
  return w.compactWidth > 0 && lineCount(w) > 0 && withLines(w, Form{1, true}).width < withLines(w, 1).width;
}

// The one line a balloon shows at the least: one of several lines its
// compact first line where it has one, so that every shortened balloon
// reads alike (its frequency, the sign right after it); else its first
// line.
Form firstForm(const BalloonWish& w) { return lineCount(w) > 1 && hasCompact(w) ? Form{1, true} : Form{1}; }

// Whether a box stands beside its anchor rather than over it.
bool besideIts(const BalloonSpot& spot, const Rect& box) {
  return spot.anchorX < box.left || spot.anchorX >= box.right;
}

}  // namespace

BalloonSpot CompactSpot(const BalloonWish& wish) {
  BalloonSpot s = wish.spot;
  s.width = wish.compactWidth + 2 * std::min(s.padding, kCompactPaddingX);
  s.height = (wish.lineHeights.empty() ? 0 : wish.lineHeights[0]) + 2 * std::min(s.padding, kCompactPaddingY);
  return s;
}

// How many stations' places the search among crowded stations looks for
// at most in one layout.
constexpr int kCrowdTries = 300;

namespace {

BalloonFit fitOf(const Rect& box, Form f) { return BalloonFit{box, f.lines, f.compact}; }
Form formOf(const BalloonFit& f) { return Form{f.lines, f.compact}; }

// The layout of a chart's balloons (LayOutBalloons), step by step: every
// balloon whole where the plot holds them so; else first lines by rank,
// those left out first where that shows more, the search around a station
// still left out, then more lines.
class BalloonLayout {
 public:
  BalloonLayout(const std::vector<BalloonWish>& wishes, const std::vector<Rect>& taken, const Rect& plot,
                const TraceTops& traces)
      : wishes_(wishes), taken_(taken), plot_(plot), traces_(traces), n_(wishes.size()), fits_(n_) {
    for (const BalloonWish& w : wishes) marks_.push_back(AnchorMark(w.spot));
  }

  std::vector<BalloonFit> run() {
    if (allWhole()) return fits_;
    rankOrder();
    const int shown = firstLines(order_);
    leftOutFirst(shown);
    for (const size_t i : order_) searchAroundLeftOut(i);
    moreLines();
    return fits_;
  }

 private:
  // --- clear places and free places ---------------------------------------------------------------------

  // What balloon i stays clear of: the taken places, the other stations'
  // marks and the other balloons shown.
  std::vector<Rect> clearPlaces(size_t i) const {
    std::vector<Rect> clear = taken_;
    for (size_t k = 0; k < n_; ++k) {
      if (k == i) continue;
      clear.push_back(marks_[k]);
      if (fits_[k].lines > 0) clear.push_back(fits_[k].box);
    }
    return clear;
  }
  // The stems of the other balloons shown.
  std::vector<Rect> otherStems(size_t i) const {
    std::vector<Rect> stems;
    for (size_t k = 0; k < n_; ++k) {
      if (k == i || fits_[k].lines == 0) continue;
      const BalloonStem s = StemOf(wishes_[k].spot, fits_[k].box);
      if (s.y1 != s.y2) stems.push_back(lineRect(s.x, s.y1, s.x, s.y2));
      if (s.x2 != s.x) stems.push_back(lineRect(s.x, s.y2, s.x2, s.y2));
    }
    return stems;
  }
  // The places of station i in that form, over its anchor and beside it.
  FreePlaces freePlaces(size_t i, Form form) const {
    std::vector<int> open, others;
    for (size_t k = 0; k < n_; ++k) {
      if (k == i) continue;
      others.push_back(wishes_[k].spot.anchorX);
      if (fits_[k].lines == 0) open.push_back(wishes_[k].spot.anchorX);
    }
    return FreePlaces(withLines(wishes_[i], form), clearPlaces(i), otherStems(i), plot_, traces_,
                      std::move(open), std::move(others));
  }
  std::optional<Rect> over(size_t i, Form form) const { return freePlaces(i, form).best(); }
  std::optional<Rect> beside(size_t i, Form form, int reach) const {
    return freePlaces(i, form).beside(reach);
  }
  // The free places over its station of station i in that form: its best,
  // then as far left and as far right as it may stand.
  std::vector<Rect> placesOver(size_t i, Form form) const {
    const FreePlaces places = freePlaces(i, form);
    std::vector<Rect> out;
    for (const std::optional<Rect>& r : {places.best(), places.furthest(-1), places.furthest(1)})
      if (r && std::find(out.begin(), out.end(), *r) == out.end()) out.push_back(*r);
    return out;
  }
  // Near: beside a station, as far from it as its box in that form is wide.
  int near(size_t j, Form form) const { return withLines(wishes_[j], form).width; }

  bool inPlot(size_t i) const { return anchorInPlot(wishes_[i].spot, plot_) && lineCount(wishes_[i]) > 0; }
  // The least a station shows: its one line (firstForm), else (a balloon
  // of one line) its compact first line.
  std::vector<Form> leastForms(size_t i) const {
    std::vector<Form> forms{firstForm(wishes_[i])};
    if (!forms.front().compact && hasCompact(wishes_[i])) forms.push_back({1, true});
    return forms;
  }
  int shownCount() const {
    return static_cast<int>(
        std::count_if(fits_.begin(), fits_.end(), [](const BalloonFit& f) { return f.lines > 0; }));
  }

  // --- every balloon whole ------------------------------------------------------------------------------

  // Every balloon whole over its station, in the given order; false where
  // one finds no place.
  bool allWhole() {
    for (size_t i = 0; i < n_; ++i) {
      const BalloonSpot spot = withLines(wishes_[i], lineCount(wishes_[i]));
      if (!anchorInPlot(spot, plot_)) {
        fits_[i] = {PlaceBalloon(spot, clearPlaces(i), plot_), lineCount(wishes_[i])};
      } else if (const std::optional<Rect> free = over(i, Form{lineCount(wishes_[i])})) {
        fits_[i] = {*free, lineCount(wishes_[i])};
      } else {
        return false;
      }
    }
    return true;
  }

  // Too many for the plot: by rank, the balloons beside the plot first, as
  // they take the places they get.
  void rankOrder() {
    order_.resize(n_);
    for (size_t i = 0; i < n_; ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
      const bool inA = anchorInPlot(wishes_[a].spot, plot_), inB = anchorInPlot(wishes_[b].spot, plot_);
      if (inA != inB) return !inA;
      return wishes_[a].rank > wishes_[b].rank;
    });
  }

  // --- first lines ----------------------------------------------------------------------------------------

  // Every station its first line (or its compact one), in this order: each
  // at the one of its places that leaves the most stations after it room
  // for theirs; then a balloon in the way of one left out moved, the ones
  // still left out beside their stations, and balloons near one still left
  // out moved. How many stations show a line.
  int firstLines(const std::vector<size_t>& ord) {
    fits_.assign(n_, BalloonFit{});
    for (size_t k = 0; k < n_; ++k) firstLineOf(ord, k);
    for (const size_t i : ord) moveTheBalloonInTheWay(ord, i);
    for (const size_t i : ord) firstLineBeside(i);
    for (const size_t i : ord) moveANearBalloon(ord, i);
    return shownCount();
  }
  // The station at position k of the order: its first line (or compact
  // one) at the one of its places over it (or else nearest beside it) that
  // leaves the most stations after it room for theirs.
  void firstLineOf(const std::vector<size_t>& ord, size_t k) {
    const size_t i = ord[k];
    const int all = lineCount(wishes_[i]);
    if (!anchorInPlot(wishes_[i].spot, plot_)) {
      fits_[i] = {PlaceBalloon(withLines(wishes_[i], all), clearPlaces(i), plot_), all};
      return;
    }
    if (!inPlot(i)) return;
    std::vector<Rect> firsts;
    Form form;
    for (const Form f : leastForms(i)) {
      form = f;
      firsts = placesOver(i, f);
      // Without a place over it: the nearest beside it on either side.
      if (firsts.empty()) {
        const FreePlaces places = freePlaces(i, f);
        for (const FreePlaces::Side side : {FreePlaces::kRight, FreePlaces::kLeft})
          if (const std::optional<Rect> r = places.beside(near(i, f), side)) firsts.push_back(*r);
      }
      if (!firsts.empty()) break;
    }
    if (firsts.empty()) return;
    Rect chosen = firsts.front();
    if (firsts.size() > 1) {
      int kept = -1;
      for (const Rect& r : firsts) {
        fits_[i] = fitOf(r, form);
        if (const int c = firstLinesFrom(ord, k + 1); c > kept) kept = c, chosen = r;
      }
    }
    fits_[i] = fitOf(chosen, form);
  }
  // How many of the stations from position `from` of the order on find a
  // place for their first line or else their compact one (over their
  // station, else near it) after those placed so far, each taking its best
  // in turn; their places are given back afterwards.
  int firstLinesFrom(const std::vector<size_t>& ord, size_t from) {
    int count = 0;
    for (size_t k = from; k < n_; ++k)
      if (const size_t j = ord[k]; inPlot(j))
        for (const Form form : leastForms(j)) {
          const FreePlaces places = freePlaces(j, form);
          std::optional<Rect> free = places.best();
          if (!free) free = places.beside(near(j, form));
          if (free) {
            fits_[j] = fitOf(*free, form), ++count;
            break;
          }
        }
    for (size_t k = from; k < n_; ++k) fits_[ord[k]] = BalloonFit{};
    return count;
  }
  // A station left without its first line where another balloon stands in
  // its way: that balloon moved to another of its places, where that makes
  // room for both.
  void moveTheBalloonInTheWay(const std::vector<size_t>& ord, size_t i) {
    if (!inPlot(i) || fits_[i].lines > 0) return;
    const BalloonSpot first = withLines(wishes_[i], 1);
    // Where its first line could stand, were nothing else in the way.
    const Rect reach{first.anchorX - first.width - kBalloonGap, plot_.top,
                     first.anchorX + first.width + kBalloonGap, first.anchorY};
    for (const size_t k : ord) {
      if (k == i || fits_[k].lines == 0 || !inPlot(k) || !fits_[k].box.intersects(reach)) continue;
      const BalloonFit moved = fits_[k];
      fits_[k] = BalloonFit{};
      for (const Form form : leastForms(i)) {
        for (const Rect& r : placesOver(i, form)) {
          fits_[i] = fitOf(r, form);
          if (const std::vector<Rect> others = placesOver(k, formOf(moved)); !others.empty()) {
            fits_[k] = fitOf(others.front(), formOf(moved));
            break;
          }
          fits_[i] = BalloonFit{};
        }
        if (fits_[i].lines > 0) break;
      }
      if (fits_[i].lines > 0) return;
      fits_[k] = moved;
    }
  }
  // A station still without a place above it for its first line: its
  // first line (or its compact one) beside it, at the nearest place of the
  // plot that has room.
  void firstLineBeside(size_t i) {
    if (!inPlot(i) || fits_[i].lines > 0) return;
    for (const Form form : leastForms(i))
      if (const std::optional<Rect> free = beside(i, form, INT_MAX)) {
        fits_[i] = fitOf(*free, form);
        return;
      }
  }
  // One still left out: a balloon of another station near it moved (over
  // or beside its station, with its lines, with its first only or with its
  // compact first line) where that leaves room for the station's first
  // line or its compact one, over or beside it.
  void moveANearBalloon(const std::vector<size_t>& ord, size_t i) {
    if (!inPlot(i) || fits_[i].lines > 0) return;
    const int x = wishes_[i].spot.anchorX, reach = 2 * near(i, Form{1});
    for (const size_t k : ord) {
      if (k == i || fits_[k].lines == 0 || !inPlot(k)) continue;
      if (fits_[k].box.right + kBalloonGap < x - reach || fits_[k].box.left - kBalloonGap > x + reach)
        continue;
      const BalloonFit moved = fits_[k];
      fits_[k] = BalloonFit{};
      std::vector<BalloonFit> mine;
      for (const Form form : leastForms(i)) {
        for (const Rect& r : placesOver(i, form)) mine.push_back(fitOf(r, form));
        if (const std::optional<Rect> r = beside(i, form, reach)) mine.push_back(fitOf(*r, form));
      }
      std::vector<Form> theirs{formOf(moved)};
      for (const Form f : leastForms(k))
        if (f.lines != moved.lines || f.compact != moved.compact) theirs.push_back(f);
      if (bothPlaced(i, k, mine, theirs)) return;
      fits_[k] = moved;
    }
  }
  // Station i at the first of its places mine where station k finds a
  // place in one of its forms theirs (over its station, else near it);
  // false, both left without one, where none does.
  bool bothPlaced(size_t i, size_t k, const std::vector<BalloonFit>& mine, const std::vector<Form>& theirs) {
    for (const BalloonFit& r : mine) {
      fits_[i] = r;
      for (const Form form : theirs) {
        std::optional<Rect> other = over(k, form);
        if (!other) other = beside(k, form, 2 * withLines(wishes_[k], form).width);
        if (other) {
          fits_[k] = fitOf(*other, form);
          return true;
        }
      }
      fits_[i] = BalloonFit{};
    }
    return false;
  }

  // Stations left out take their places first where that leaves more
  // stations a line (a weak station between strong ones has fewer places
  // than they), or as many of higher rank.
  void leftOutFirst(int shown) {
    if (shown >=
        static_cast<int>(std::count_if(order_.begin(), order_.end(), [&](size_t i) { return inPlot(i); })))
      return;
    std::vector<size_t> first;
    for (const size_t i : order_)
      if (inPlot(i) && fits_[i].lines == 0) first.push_back(i);
    std::vector<size_t> boosted = first;
    for (const size_t i : order_)
      if (std::find(first.begin(), first.end(), i) == first.end()) boosted.push_back(i);
    const std::vector<BalloonFit> before = fits_;
    const double rankBefore = rankShown();
    const int again = firstLines(boosted);
    if (again < shown || (again == shown && rankShown() <= rankBefore)) fits_ = before;
  }
  // The sum of the ranks of the stations that show a line.
  double rankShown() const {
    double sum = 0;
    for (size_t i = 0; i < n_; ++i)
      if (fits_[i].lines > 0 && std::isfinite(wishes_[i].rank)) sum += wishes_[i].rank;
    return sum;
  }

  // --- the search around a station left out ---------------------------------------------------------

  // A station still left out where balloons crowd (and that would find a
  // place were it alone on the plot): the stations around it laid out
  // again with it, each in its least form (its compact first line, else
  // its first), depth first from left to right over a few places of each
  // (FreePlaces::candidates); the first layout that gives it a place and as
  // many of the others as had one stands, else they keep theirs. The
  // search is bounded (the layout runs on every drawing): so many
  // stations' places looked for in all.
  void searchAroundLeftOut(size_t i) {
    if (!inPlot(i) || fits_[i].lines > 0 || tries_ <= 0 || !placeAlone(i)) return;
    const std::vector<size_t> crowd = crowdAround(i);
    const std::vector<BalloonFit> before = fits_;
    // As many of the crowd as had a place keep one, the station with them.
    int skips = static_cast<int>(crowd.size()) - 1;
    for (const size_t k : crowd) {
      if (fits_[k].lines > 0) --skips;
      fits_[k] = BalloonFit{};
    }
    if (!placeCrowd(crowd, 0, i, skips)) fits_ = before;
  }
  Form least(size_t j) const { return hasCompact(wishes_[j]) ? Form{1, true} : Form{1}; }
  // Whether the station's least form finds a place with no other balloon
  // on the plot: where it does not, none is to be made for it.
  bool placeAlone(size_t j) {
    const std::vector<BalloonFit> shown = fits_;
    std::fill(fits_.begin(), fits_.end(), BalloonFit{});
    const FreePlaces alone = freePlaces(j, least(j));
    const bool some = alone.best() || alone.beside(INT_MAX);
    fits_ = shown;
    return some;
  }
  // The stations around station i, from left to right: up to three on
  // either side, each nearer to it than twice its first line is wide.
  std::vector<size_t> crowdAround(size_t i) const {
    std::vector<size_t> byX;
    for (size_t k = 0; k < n_; ++k)
      if (inPlot(k)) byX.push_back(k);
    std::stable_sort(byX.begin(), byX.end(),
                     [&](size_t a, size_t b) { return wishes_[a].spot.anchorX < wishes_[b].spot.anchorX; });
    const auto at = static_cast<std::ptrdiff_t>(std::find(byX.begin(), byX.end(), i) - byX.begin());
    const int x = wishes_[i].spot.anchorX, reach = 2 * near(i, Form{1});
    std::ptrdiff_t from = at, to = at;
    while (from > 0 && at - from < 3 && x - wishes_[byX[size_t(from - 1)]].spot.anchorX <= reach) --from;
    while (to + 1 < std::ptrdiff_t(byX.size()) && to - at < 3 &&
           wishes_[byX[size_t(to + 1)]].spot.anchorX - x <= reach)
      ++to;
    return std::vector<size_t>(byX.begin() + from, byX.begin() + to + 1);
  }
  // The crowd from position c on placed depth first, station i among them
  // placed; at most skips of them (never i) left without a place.
  bool placeCrowd(const std::vector<size_t>& crowd, size_t c, size_t i, int& skips) {
    if (c == crowd.size()) return fits_[i].lines > 0;
    if (--tries_ < 0) return false;
    const size_t j = crowd[c];
    const Form form = least(j);
    for (const Rect& r : freePlaces(j, form).candidates(near(j, form))) {
      fits_[j] = fitOf(r, form);
      if (placeCrowd(crowd, c + 1, i, skips)) return true;
      if (tries_ < 0) break;
    }
    fits_[j] = BalloonFit{};
    if (j == i || skips == 0 || tries_ < 0) return false;
    --skips;
    if (placeCrowd(crowd, c + 1, i, skips)) return true;
    ++skips;
    return false;
  }

  // --- more lines -----------------------------------------------------------------------------------------

  // A balloon that grows may move and leave room behind it, for a line
  // that found none before: again until no balloon grows. A station left
  // out grows to its one line (firstForm) or else its compact one, the
  // compact first line of a balloon of one line to that whole line, and a
  // balloon of several lines (its compact first line counts as one) a line
  // at a time; where a balloon finds no room over its station it grows
  // beside it, as far from it again as its box is wide.
  void moreLines() {
    int most = 0;
    for (const BalloonWish& w : wishes_) most = std::max(most, lineCount(w));
    for (bool grew = true; grew;) {
      grew = false;
      for (int lines = 1; lines <= most; ++lines)
        for (const size_t i : order_) grew = growTo(i, lines) || grew;
    }
  }
  // Balloon i grown to that many lines where it shows one line fewer (or
  // none, for its first); whether it grew.
  bool growTo(size_t i, int lines) {
    const BalloonFit now = fits_[i];
    const Form first = firstForm(wishes_[i]), form = lines == 1 ? first : Form{lines};
    // Its compact first line where its one line is the whole first.
    const bool compactOfOne = now.compact && !first.compact;
    if (!inPlot(i) || lineCount(wishes_[i]) < lines) return false;
    if (lines == 1 ? now.lines != 0 && !compactOfOne : now.lines != lines - 1 || compactOfOne) return false;
    std::optional<Rect> free = over(i, form);
    if (!free && compactOfOne) {
      // Its whole first line wherever beside it there is room for it.
      free = beside(i, form, INT_MAX);
    } else if (!free && now.lines > 0) {
      const Rect& b = now.box;
      const int x = wishes_[i].spot.anchorX;
      const int away = !besideIts(wishes_[i].spot, b) ? 0 : x < b.left ? b.left - x : x - b.right;
      free = beside(i, form, away + withLines(wishes_[i], form).width);
    }
    if (free) {
      fits_[i] = fitOf(*free, form);
      return true;
    }
    if (now.lines == 0 && !first.compact && hasCompact(wishes_[i]))
      if (const std::optional<Rect> compact = over(i, Form{1, true})) {
        fits_[i] = fitOf(*compact, Form{1, true});
        return true;
      }
    return false;
  }

  const std::vector<BalloonWish>& wishes_;
  const std::vector<Rect>& taken_;
  const Rect plot_;
  const TraceTops& traces_;
  const size_t n_;
  std::vector<Rect> marks_;
  std::vector<BalloonFit> fits_;
  std::vector<size_t> order_;
  int tries_ = kCrowdTries;
};

}  // namespace

std::vector<BalloonFit> LayOutBalloons(const std::vector<BalloonWish>& wishes, const std::vector<Rect>& taken,
                                       const Rect& plot, const TraceTops& traces) {
  return BalloonLayout(wishes, taken, plot, traces).run();
}

BalloonStem StemOf(const BalloonSpot& spot, const Rect& box) {
  BalloonStem s{spot.anchorX, spot.anchorY, spot.anchorY};
  if (!box.empty() && (spot.anchorX < box.left || spot.anchorX >= box.right)) {
    // Beside: up to the row where it meets the box, then along it to the
    // box's border.
    s.y2 = stemRowBeside(spot, box);
    s.x2 = spot.anchorX < box.left ? box.left - 1 : box.right;
    return s;
  }
  if (box.bottom <= spot.anchorY)
    s.y2 = box.bottom;
  else if (box.top >= spot.anchorY)
    s.y2 = box.top;
  return s;
}

std::optional<Rect> LineLabelBox(int x, int width, int height, int gap, const Rect& plot,
                                 const std::vector<Rect>& keepClear) {
  if (plot.empty() || x < plot.left || x > plot.right || height > plot.height()) return std::nullopt;
  for (const int side : {1, -1}) {
    Rect box = atTop(side > 0 ? x + gap : x - gap - width, plot.top, width, height);
    // Past each place it covers, away from the line; it never comes back
    // to one it has passed.
    for (;;) {
      const auto hit =
          std::find_if(keepClear.begin(), keepClear.end(), [&](const Rect& r) { return r.intersects(box); });
      if (hit == keepClear.end()) break;
      box = atTop(side > 0 ? hit->right : hit->left - width, plot.top, width, height);
    }
    if (box.left >= plot.left && box.right <= plot.right) return box;
  }
  return std::nullopt;
}

namespace {

bool inside(const Rect& box, const Rect& plot) {
  return box.left >= plot.left && box.top >= plot.top && box.right <= plot.right && box.bottom <= plot.bottom;
}

bool clear(const Rect& box, const std::vector<Rect>& taken) {
  return std::none_of(taken.begin(), taken.end(), [&](const Rect& t) { return t.intersects(box); });
}

// The area of the taken places a box covers (overlaps counted each time).
long covered(const Rect& box, const std::vector<Rect>& taken) {
  long area = 0;
  for (const Rect& t : taken) {
    const Rect o = t.intersected(box);
    area += long(o.width()) * long(o.height());
  }
  return area;
}

Rect moved(const Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// How many taken places a callout's leader runs across, from the pixel
// beside its point to its box's corner: a leader drawn over a box (a
// station's balloon) leads the eye to the wrong box.
int leaderCrossings(const CalloutSpot& spot, const CalloutPlace& c, const std::vector<Rect>& taken) {
  const int dx = c.cornerX - spot.anchorX, dy = c.cornerY - spot.anchorY;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  int crossed = 0;
  for (const Rect& t : taken)
    for (int i = 3; i < steps; ++i) {
      const int x = spot.anchorX + dx * i / steps, y = spot.anchorY + dy * i / steps;
      if (x >= t.left && x < t.right && y >= t.top && y < t.bottom) {
        ++crossed;
        break;
      }
    }
  return crossed;
}

// Whether a box stands above the traces, kTraceClearance between.
bool aboveTraces(const Rect& box, const TraceTops& traces) {
  const int top = traces.highest(box.left, box.right);
  return top == INT_MAX || box.bottom + kTraceClearance <= top;
}

// The pixels under the traces a box covers, column by column.
long underTraces(const Rect& box, const TraceTops& traces) {
  if (traces.empty()) return 0;
  long area = 0;
  for (int x = box.left; x < box.right; ++x)
    if (const int top = traces.highest(x, x + 1); top != INT_MAX)
      area += std::max(0, box.bottom - std::max(box.top, top - kTraceClearance));
  return area;
}

// How far from its point a leader may run through the point's own mark and
// the trace it lies on.
constexpr int kLeaderFromPoint = 6;

// Whether a callout's leader runs above the traces once past its point.
bool leaderAboveTraces(const CalloutSpot& spot, const CalloutPlace& c, const TraceTops& traces) {
  if (traces.empty()) return true;
  const int dx = c.cornerX - spot.anchorX, dy = c.cornerY - spot.anchorY;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  for (int i = kLeaderFromPoint; i <= steps; ++i) {
    const int x = spot.anchorX + dx * i / steps, y = spot.anchorY + dy * i / steps;
    if (y >= traces.highest(x, x + 1)) return false;
  }
  return true;
}

// r moved the least way into the plot (its top left corner kept inside
// where it is larger).
Rect into(const Rect& r, const Rect& plot) {
  const int dx = r.right > plot.right ? plot.right - r.right : 0;
  const int dy = r.bottom > plot.bottom ? plot.bottom - r.bottom : 0;
  Rect m = moved(r, dx, dy);
  return moved(m, m.left < plot.left ? plot.left - m.left : 0, m.top < plot.top ? plot.top - m.top : 0);
}

}  // namespace

bool CalloutClear(const CalloutSpot& spot, const CalloutPlace& c, const std::vector<Rect>& taken,
                  const TraceTops& traces) {
  return clear(c.box, taken) && aboveTraces(c.box, traces) && leaderCrossings(spot, c, taken) == 0;
}

Rect PlaceEdgeLabel(const Rect& box, int stepX, int stepY, const std::vector<Rect>& taken, const Rect& plot) {
  const Rect first = into(box, plot);
  if (stepX == 0 && stepY == 0) return first;
  for (Rect r = first; inside(r, plot); r = moved(r, stepX, stepY))
    if (clear(r, taken)) return r;
  return first;
}

namespace {

// Where a reading's box goes (PlaceCallout), step by step: the first clear
// place near its point, else the nearest clear place of the plot, else the
// near place that covers the least.
class CalloutSearch {
 public:
  CalloutSearch(const CalloutSpot& spot, const std::vector<Rect>& taken, const Rect& plot,
                const TraceTops& traces)
      : spot_(spot), taken_(taken), plot_(plot), traces_(traces) {}

  CalloutPlace place() const {
    if (const std::optional<CalloutPlace> c = firstClear()) return *c;
    if (const std::optional<CalloutPlace> c = nearestClear()) return *c;
    if (const std::optional<CalloutPlace> c = leastCovered()) return *c;
    return movedIntoPlot();
  }

 private:
  // The box's near corner rise up (or down) from the point and across by
  // the leader diagonally, or by a third of it (a steep leader, over the
  // room beside the point); or the box straight over (or under) the
  // point, the leader meeting the middle of its edge.
  CalloutPlace at(bool left, bool up, int rise, int across) const {
    CalloutPlace c;
    c.cornerX = spot_.anchorX + (left ? -across : across);
    c.cornerY = spot_.anchorY + (up ? -rise : rise);
    const int l = across == 0 ? c.cornerX - spot_.width / 2 : left ? c.cornerX - spot_.width : c.cornerX;
    const int t = up ? c.cornerY - spot_.height : c.cornerY;
    c.box = {l, t, l + spot_.width, t + spot_.height};
    return c;
  }
  // The places at a length, in their order: diagonal on each side (the
  // side asked for, the other sideways, then turned up or down, then
  // both), steep on each side, then straight over and under the point.
  std::vector<CalloutPlace> near(int times) const {
    const bool sides[4][2] = {
        {spot_.left, spot_.up}, {!spot_.left, spot_.up}, {spot_.left, !spot_.up}, {!spot_.left, !spot_.up}};
    std::vector<CalloutPlace> out;
    const int rise = spot_.leader * times;
    for (const int across : {rise, rise / 3})
      for (const auto& side : sides) out.push_back(at(side[0], side[1], rise, across));
    for (const bool up : {spot_.up, !spot_.up}) out.push_back(at(false, up, rise, 0));
    return out;
  }
  bool clearPlace(const CalloutPlace& c, bool leaderToo) const {
    return CalloutClear(spot_, c, taken_, traces_) && (!leaderToo || leaderAboveTraces(spot_, c, traces_));
  }
  // The first clear place, its leader above the traces as well, then the
  // first whose box alone is: nearest first, further out as long as a
  // place lies inside the plot.
  std::optional<CalloutPlace> firstClear() const {
    for (const bool leaderToo : {true, false}) {
      if (!leaderToo && traces_.empty()) break;  // the same places again
      for (int times = 1;; ++times) {
        bool anyInside = false;
        for (const CalloutPlace& c : near(times)) {
          if (!inside(c.box, plot_)) continue;
          anyInside = true;
          if (clearPlace(c, leaderToo)) return c;
        }
        if (times >= 3 && !anyInside) break;
      }
    }
    return std::nullopt;
  }
  // Nowhere along those leaders: the clear place of the plot nearest to the
  // point (a box at every few pixels), the leader to the box's nearest
  // point, at least as long as given.
  std::optional<CalloutPlace> nearestClear() const {
    constexpr int kStep = 4;
    std::vector<std::pair<int, CalloutPlace>> found;
    for (int top = plot_.top; top + spot_.height <= plot_.bottom; top += kStep)
      for (int left = plot_.left; left + spot_.width <= plot_.right; left += kStep) {
        CalloutPlace c;
        c.box = {left, top, left + spot_.width, top + spot_.height};
        if (!aboveTraces(c.box, traces_) || !clear(c.box, taken_)) continue;
        c.cornerX = std::clamp(spot_.anchorX, c.box.left, c.box.right - 1);
        c.cornerY = std::clamp(spot_.anchorY, c.box.top, c.box.bottom - 1);
        const int length = std::max(std::abs(c.cornerX - spot_.anchorX), std::abs(c.cornerY - spot_.anchorY));
        if (length >= spot_.leader) found.emplace_back(length, c);
      }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const bool leaderToo : {true, false})
      for (const auto& [length, c] : found)
        if (clearPlace(c, leaderToo)) return c;
    return std::nullopt;
  }
  // Where none is clear: the near place inside the plot that covers the
  // least of the taken places (a box over a text hides more than one over
  // a trace), then of what lies under the traces, then whose leader
  // crosses the fewest taken places.
  std::optional<CalloutPlace> leastCovered() const {
    std::optional<CalloutPlace> best;
    long bestCover = 0, bestUnder = 0;
    int bestCrossed = 0;
    for (int times = 1; times <= 3; ++times)
      for (const CalloutPlace& c : near(times)) {
        if (!inside(c.box, plot_)) continue;
        const long cover = covered(c.box, taken_), under = underTraces(c.box, traces_);
        const int crossed = leaderCrossings(spot_, c, taken_);
        if (!best || std::tie(cover, under, crossed) < std::tie(bestCover, bestUnder, bestCrossed))
          best = c, bestCover = cover, bestUnder = under, bestCrossed = crossed;
      }
    return best;
  }
  // None inside the plot: the preferred one moved into it.
  CalloutPlace movedIntoPlot() const {
    CalloutPlace c = at(spot_.left, spot_.up, spot_.leader, spot_.leader);
    const Rect in = into(c.box, plot_);
    c.cornerX += in.left - c.box.left;
    c.cornerY += in.top - c.box.top;
    c.box = in;
    return c;
  }

  const CalloutSpot& spot_;
  const std::vector<Rect>& taken_;
  const Rect plot_;
  const TraceTops& traces_;
};

}  // namespace

CalloutPlace PlaceCallout(const CalloutSpot& spot, const std::vector<Rect>& taken, const Rect& plot,
                          const TraceTops& traces) {
  return CalloutSearch(spot, taken, plot, traces).place();
}

}  // namespace zk::chart
