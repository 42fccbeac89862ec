#include "data/chart/balloon_place.h"

#include <algorithm>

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

bool withinHeight(const Rect& box, const Rect& plot) { return box.top >= plot.top && box.bottom <= plot.bottom; }

Rect atTop(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

bool anchorInPlot(const BalloonSpot& spot, const Rect& plot) {
  return !plot.empty() && spot.anchorX >= plot.left && spot.anchorX <= plot.right;
}

// The borders of two boxes apart, with a pixel between them.
int clearanceOf(const BalloonSpot& spot) { return spot.border > 0 ? 2 * spot.border + 1 : 0; }

// The first place of the box: above the anchor, stacked up past the placed
// boxes, shifted sideways into the plot when its anchor lies in it.
Rect firstPlace(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot) {
  const int w = spot.width, h = spot.height;
  const int lift = 2 * spot.padding + kBalloonGap;
  int left = spot.anchorX - w / 2;
  if (anchorInPlot(spot, plot)) {
    const Rect inner = plot.grown(-spot.border);
    left = std::max(inner.left, std::min(left, inner.right - w));
  }
  return stackClear(atTop(left, spot.anchorY - lift - h, w, h), -1, placed, clearanceOf(spot));
}

}  // namespace

std::optional<Rect> FreeBalloonPlace(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot) {
  if (!anchorInPlot(spot, plot)) return std::nullopt;
  const Rect inner = plot.grown(-spot.border);
  const Rect up = firstPlace(spot, placed, plot);
  if (withinHeight(up, inner)) return up;
  // Stacked up in steps of kBalloonGap it passed the top; down from the top
  // a gap between the boxes there may still hold it, above its anchor.
  const Rect fromTop = stackClear(atTop(up.left, inner.top, spot.width, spot.height), 1, placed, clearanceOf(spot));
  const int lift = 2 * spot.padding + kBalloonGap;
  if (withinHeight(fromTop, inner) && fromTop.bottom <= spot.anchorY - lift) return fromTop;
  return std::nullopt;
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
                                       const Rect& plot) {
  const size_t n = wishes.size();
  std::vector<Rect> marks;
  for (const BalloonWish& w : wishes) marks.push_back(AnchorMark(w.spot));
  // What balloon i stays clear of, besides the boxes placed before it.
  auto clearOf = [&](size_t i, const std::vector<Rect>& boxes) {
    std::vector<Rect> clear = taken;
    for (size_t k = 0; k < n; ++k)
      if (k != i) clear.push_back(marks[k]);
    clear.insert(clear.end(), boxes.begin(), boxes.end());
    return clear;
  };

  // Every balloon whole, in the given order.
  std::vector<BalloonFit> fits(n);
  std::vector<Rect> boxes;
  bool allFree = true;
  for (size_t i = 0; i < n && allFree; ++i) {
    const BalloonSpot spot = withLines(wishes[i], lineCount(wishes[i]));
    const std::vector<Rect> clear = clearOf(i, boxes);
    if (!anchorInPlot(spot, plot)) {
      fits[i] = {PlaceBalloon(spot, clear, plot), lineCount(wishes[i])};
    } else if (const std::optional<Rect> free = FreeBalloonPlace(spot, clear, plot)) {
      fits[i] = {*free, lineCount(wishes[i])};
    } else {
      allFree = false;
      break;
    }
    boxes.push_back(fits[i].box);
  }
  if (allFree) return fits;

  // Too many for the plot: by rank, each with as many lines as find room.
  // The balloons beside the plot first, as they take the places they get.
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const bool inA = anchorInPlot(wishes[a].spot, plot), inB = anchorInPlot(wishes[b].spot, plot);
    if (inA != inB) return !inA;
    return wishes[a].rank > wishes[b].rank;
  });
  fits.assign(n, BalloonFit{});
  boxes.clear();
  for (const size_t i : order) {
    const std::vector<Rect> clear = clearOf(i, boxes);
    const int all = lineCount(wishes[i]);
    if (!anchorInPlot(wishes[i].spot, plot)) {
      fits[i] = {PlaceBalloon(withLines(wishes[i], all), clear, plot), all};
    } else {
      for (int lines = all; lines > 0; --lines)
        if (const std::optional<Rect> free = FreeBalloonPlace(withLines(wishes[i], lines), clear, plot)) {
          fits[i] = {*free, lines};
          break;
        }
    }
    if (fits[i].lines > 0) boxes.push_back(fits[i].box);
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

std::optional<Rect> LineLabelBox(int x, int width, int height, int gap, const Rect& plot) {
  if (plot.empty() || x < plot.left || x > plot.right || height > plot.height()) return std::nullopt;
  for (const int left : {x + gap, x - gap - width})
    if (left >= plot.left && left + width <= plot.right) return atTop(left, plot.top, width, height);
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
