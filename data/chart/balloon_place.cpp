#include "data/chart/balloon_place.h"

#include <algorithm>

namespace zk::chart {

namespace {

// Moves box up (dir -1) or down (dir 1) until it overlaps no placed box,
// testing from the first placed one again after every move.
Rect stackClear(Rect box, int dir, const std::vector<Rect>& placed) {
  for (size_t k = 0; k < placed.size();) {
    if (!placed[k].intersects(box)) {
      ++k;
      continue;
    }
    const int move = dir * (placed[k].intersected(box).height() + kBalloonGap);
    box.top += move;
    box.bottom += move;
    k = 0;
  }
  return box;
}

bool withinHeight(const Rect& box, const Rect& plot) { return box.top >= plot.top && box.bottom <= plot.bottom; }

Rect atTop(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

}  // namespace

Rect PlaceBalloon(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot) {
  const int w = spot.width, h = spot.height;
  const int lift = 2 * spot.padding + kBalloonGap;
  int left = spot.anchorX - w / 2;
  const bool anchorInPlot = !plot.empty() && spot.anchorX >= plot.left && spot.anchorX <= plot.right;
  if (!anchorInPlot) return stackClear(atTop(left, spot.anchorY - lift - h, w, h), -1, placed);

  const Rect inner = plot.grown(-spot.border);
  left = std::max(inner.left, std::min(left, inner.right - w));
  const Rect up = stackClear(atTop(left, spot.anchorY - lift - h, w, h), -1, placed);
  if (withinHeight(up, inner)) return up;
  const Rect down = stackClear(atTop(left, spot.anchorY + lift, w, h), 1, placed);
  if (withinHeight(down, inner)) return down;
  const Rect fromTop = stackClear(atTop(left, inner.top, w, h), 1, placed);
  if (withinHeight(fromTop, inner)) return fromTop;
  // No free place: inside the plot all the same, as near its first place
  // as it gets.
  const int top = std::max(inner.top, std::min(up.top, inner.bottom - h));
  return atTop(left, top, w, h);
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

}  // namespace zk::chart
