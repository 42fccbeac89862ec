#include "data/chart/balloon_place.h"

#include <algorithm>
#include <cmath>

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

namespace {

// The free places of one box above its anchor (FreeBalloonPlace): its
// left edges over the anchor and, at each, the lowest place free of what
// is in its way.
class FreePlaces {
 public:
  FreePlaces(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot, const TraceTops& traces)
      : spot_(spot), traces_(traces), inner_(plot.grown(-spot.border)) {
    if (!anchorInPlot(spot, plot) || spot.width > inner_.width() || spot.height > inner_.height()) return;
    ideal_ = spot.anchorY - liftOf(spot);
    // The box over its anchor, the stem a padding in from either corner; at
    // the plot's edges as far over it as the plot lets it be.
    centred_ = centredLeft(spot, plot);
    lo_ = std::max(spot.anchorX - spot.width + spot.padding, inner_.left);
    hi_ = std::min(spot.anchorX - spot.padding, inner_.right - spot.width);
    if (lo_ > hi_) lo_ = hi_ = centred_;
    // Only what lies level with some place of the box can be in its way.
    const int sep = std::max(kBalloonGap, clearanceOf(spot));
    for (const Rect& r : placed)
      if (r.grown(sep).intersects(Rect{lo_, inner_.top, hi_ + spot.width, ideal_})) near_.push_back(r.grown(sep));
    any_ = true;
  }

  // The lowest free box with its left edge at left: from its first place
  // (or lower still under the traces), up past what is in its way.
  std::optional<Rect> at(int left) const {
    const int w = spot_.width, h = spot_.height, border = spot_.border;
    int bottom = std::min(ideal_, inner_.bottom);
    const int tops = traces_.highest(left - border, left + w + border);
    if (tops != INT_MAX) bottom = std::min(bottom, tops - kTraceClearance - border);
    for (;;) {
      if (bottom - h < inner_.top) return std::nullopt;
      const Rect box = atTop(left, bottom - h, w, h);
      const auto hit = std::find_if(near_.begin(), near_.end(), [&](const Rect& r) { return r.intersects(box); });
      if (hit == near_.end()) return box;
      bottom = hit->top;
    }
  }

  // The place that rises least above the first place and moves least to
  // the side (the sum of both; centred first, then left before right).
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
          const int cost = ideal_ - box->bottom + d;
          if (cost < bestCost) best = box, bestCost = cost;
        }
        if (d == 0) break;
      }
      if (!inRange) break;
    }
    return best;
  }

  // The free place furthest to one side (dir -1 left, 1 right) that the
  // station lets the box take: what it leaves free on the other side.
  std::optional<Rect> furthest(int dir) const {
    if (!any_) return std::nullopt;
    for (int left = dir < 0 ? lo_ : hi_; left >= lo_ && left <= hi_; left -= dir)
      if (const std::optional<Rect> box = at(left)) return box;
    return std::nullopt;
  }

 private:
  const BalloonSpot& spot_;
  const TraceTops& traces_;
  Rect inner_;
  bool any_ = false;
  int ideal_ = 0, centred_ = 0, lo_ = 0, hi_ = 0;
  std::vector<Rect> near_;
};

}  // namespace

std::optional<Rect> FreeBalloonPlace(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot,
                                     const TraceTops& traces) {
  return FreePlaces(spot, placed, plot, traces).best();
}

Rect PlaceBalloon(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot) {
  if (const std::optional<Rect> free = FreeBalloonPlace(spot, placed, plot)) return *free;
  return firstPlace(spot, placed, plot);
}

Rect AnchorMark(const BalloonSpot& spot) {
  return {spot.anchorX - 2, spot.anchorY - 2, spot.anchorX + 2, spot.anchorY + 2};
}

namespace {

// The spot of a balloon showing its first n lines.
BalloonSpot withLines(const BalloonWish& w, int n) {
  BalloonSpot s = w.spot;
  int width = 0, height = 0;
  for (int k = 0; k < n; ++k) {
    width = std::max(width, w.lineWidths[k]);
    height += w.lineHeights[k];
  }
  s.width = width + 2 * s.padding;
  s.height = height + 2 * s.padding;
  return s;
}

int lineCount(const BalloonWish& w) {
  return static_cast<int>(std::min(w.lineWidths.size(), w.lineHeights.size()));
}

}  // namespace

std::vector<BalloonFit> LayOutBalloons(const std::vector<BalloonWish>& wishes, const std::vector<Rect>& taken,
                                       const Rect& plot, const TraceTops& traces) {
  const size_t n = wishes.size();
  std::vector<Rect> marks;
  for (const BalloonWish& w : wishes) marks.push_back(AnchorMark(w.spot));
  std::vector<BalloonFit> fits(n);
  // What balloon i stays clear of: the taken places, the other stations'
  // marks and the other balloons shown.
  auto clearOf = [&](size_t i) {
    std::vector<Rect> clear = taken;
    for (size_t k = 0; k < n; ++k) {
      if (k == i) continue;
      clear.push_back(marks[k]);
      if (fits[k].lines > 0) clear.push_back(fits[k].box);
    }
    return clear;
  };

  // Every balloon whole, in the given order.
  bool allFree = true;
  for (size_t i = 0; i < n && allFree; ++i) {
    const BalloonSpot spot = withLines(wishes[i], lineCount(wishes[i]));
    const std::vector<Rect> clear = clearOf(i);
    if (!anchorInPlot(spot, plot)) {
      fits[i] = {PlaceBalloon(spot, clear, plot), lineCount(wishes[i])};
    } else if (const std::optional<Rect> free = FreeBalloonPlace(spot, clear, plot, traces)) {
      fits[i] = {*free, lineCount(wishes[i])};
    } else {
      allFree = false;
    }
  }
  if (allFree) return fits;

  // Too many for the plot: by rank, first every station its first line,
  // each at the one of its places that leaves the most stations after it
  // room for theirs; then a line more at a time, by rank again, where the
  // line finds a free place. The balloons beside the plot first, as they
  // take the places they get.
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const bool inA = anchorInPlot(wishes[a].spot, plot), inB = anchorInPlot(wishes[b].spot, plot);
    if (inA != inB) return !inA;
    return wishes[a].rank > wishes[b].rank;
  });
  fits.assign(n, BalloonFit{});
  const auto inPlot = [&](size_t i) { return anchorInPlot(wishes[i].spot, plot) && lineCount(wishes[i]) > 0; };
  // The free places of station i with that many lines: its best, then as
  // far left and as far right as it may stand.
  const auto placesWith = [&](size_t i, int lines) {
    const BalloonSpot spot = withLines(wishes[i], lines);
    const FreePlaces places(spot, clearOf(i), plot, traces);
    std::vector<Rect> out;
    for (const std::optional<Rect>& r : {places.best(), places.furthest(-1), places.furthest(1)})
      if (r && std::find(out.begin(), out.end(), *r) == out.end()) out.push_back(*r);
    return out;
  };
  // How many of the stations from position `from` of the order on find a
  // place for their first line after those placed so far, each taking its
  // best in turn; their places are given back afterwards.
  const auto firstLinesFrom = [&](size_t from) {
    int count = 0;
    for (size_t k = from; k < n; ++k)
      if (const size_t j = order[k]; inPlot(j))
        if (const std::optional<Rect> free = FreeBalloonPlace(withLines(wishes[j], 1), clearOf(j), plot, traces))
          fits[j] = {*free, 1}, ++count;
    for (size_t k = from; k < n; ++k) fits[order[k]] = BalloonFit{};
    return count;
  };
  int most = 0;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = order[k];
    const int all = lineCount(wishes[i]);
    most = std::max(most, all);
    if (!anchorInPlot(wishes[i].spot, plot)) {
      fits[i] = {PlaceBalloon(withLines(wishes[i], all), clearOf(i), plot), all};
      continue;
    }
    if (!inPlot(i)) continue;
    const std::vector<Rect> firsts = placesWith(i, 1);
    if (firsts.empty()) continue;
    Rect chosen = firsts.front();
    if (firsts.size() > 1) {
      int kept = -1;
      for (const Rect& r : firsts) {
        fits[i] = {r, 1};
        if (const int c = firstLinesFrom(k + 1); c > kept) kept = c, chosen = r;
      }
    }
    fits[i] = {chosen, 1};
  }
  // A station left without its first line where another balloon stands in
  // its way: that balloon moved to another of its places, where that makes
  // room for both.
  for (const size_t i : order) {
    if (!inPlot(i) || fits[i].lines > 0) continue;
    const BalloonSpot first = withLines(wishes[i], 1);
    // Where its first line could stand, were nothing else in the way.
    const Rect reach{first.anchorX - first.width - kBalloonGap, plot.top,
                     first.anchorX + first.width + kBalloonGap, first.anchorY};
    for (const size_t k : order) {
      if (k == i || fits[k].lines == 0 || !inPlot(k) || !fits[k].box.intersects(reach)) continue;
      const BalloonFit moved = fits[k];
      fits[k] = BalloonFit{};
      for (const Rect& r : placesWith(i, 1)) {
        fits[i] = {r, 1};
        if (const std::vector<Rect> others = placesWith(k, moved.lines); !others.empty()) {
          fits[k] = {others.front(), moved.lines};
          break;
        }
        fits[i] = BalloonFit{};
      }
      if (fits[i].lines > 0) break;
      fits[k] = moved;
    }
  }
  // A balloon that grows may move and leave room behind it, for a line
  // that found none before: again until no balloon grows.
  for (bool grew = true; grew;) {
    grew = false;
    for (int lines = 1; lines <= most; ++lines)
      for (const size_t i : order)
        if (inPlot(i) && fits[i].lines == lines - 1 && lineCount(wishes[i]) >= lines)
          if (const std::optional<Rect> free = FreeBalloonPlace(withLines(wishes[i], lines), clearOf(i), plot, traces))
            fits[i] = {*free, lines}, grew = true;
  }
  return fits;
}

BalloonStem StemOf(const BalloonSpot& spot, const Rect& box) {
  BalloonStem s{spot.anchorX, spot.anchorY, spot.anchorY};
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

// r moved the least way into the plot (its top left corner kept inside
// where it is larger).
Rect into(const Rect& r, const Rect& plot) {
  const int dx = r.right > plot.right ? plot.right - r.right : 0;
  const int dy = r.bottom > plot.bottom ? plot.bottom - r.bottom : 0;
  Rect m = moved(r, dx, dy);
  return moved(m, m.left < plot.left ? plot.left - m.left : 0, m.top < plot.top ? plot.top - m.top : 0);
}

}  // namespace

Rect PlaceEdgeLabel(const Rect& box, int stepX, int stepY, const std::vector<Rect>& taken, const Rect& plot) {
  const Rect first = into(box, plot);
  if (stepX == 0 && stepY == 0) return first;
  for (Rect r = first; inside(r, plot); r = moved(r, stepX, stepY))
    if (clear(r, taken)) return r;
  return first;
}

CalloutPlace PlaceCallout(const CalloutSpot& spot, const std::vector<Rect>& taken, const Rect& plot) {
  auto place = [&](bool left, bool up, int leader) {
    CalloutPlace c;
    c.cornerX = spot.anchorX + (left ? -leader : leader);
    c.cornerY = spot.anchorY + (up ? -leader : leader);
    const int l = left ? c.cornerX - spot.width : c.cornerX, t = up ? c.cornerY - spot.height : c.cornerY;
    c.box = {l, t, l + spot.width, t + spot.height};
    return c;
  };
  const bool sides[4][2] = {
      {spot.left, spot.up}, {!spot.left, spot.up}, {spot.left, !spot.up}, {!spot.left, !spot.up}};
  std::optional<CalloutPlace> best;
  long bestCover = 0;
  for (int times = 1; times <= 3; ++times)
    for (const auto& side : sides) {
      const CalloutPlace c = place(side[0], side[1], spot.leader * times);
      if (!inside(c.box, plot)) continue;
      const long cover = covered(c.box, taken);
      if (cover == 0) return c;
      if (!best || cover < bestCover) best = c, bestCover = cover;
    }
  if (best) return *best;
  CalloutPlace c = place(spot.left, spot.up, spot.leader);
  const Rect in = into(c.box, plot);
  c.cornerX += in.left - c.box.left;
  c.cornerY += in.top - c.box.top;
  c.box = in;
  return c;
}

}  // namespace zk::chart
