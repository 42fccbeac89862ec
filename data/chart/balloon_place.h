#pragma once
// Where a chart puts the labelled balloon of a point (a station of a band
// scan): above the point with its stem, clear of the balloons placed before
// it, and inside the plot so that nothing of it is cut off.
#include <optional>
#include <vector>

#include "data/chart/chart.h"

namespace zk::chart {

// Pixels between a balloon and the next one stacked on it.
inline constexpr int kBalloonGap = 5;

struct BalloonSpot {
  int anchorX = 0, anchorY = 0;  // the point the stem starts from
  int width = 0, height = 0;     // of the box, padding included
  int padding = 0;
  int border = 0;  // drawn around the box: kept inside the plot with it
};

// The box of a balloon, given the boxes already placed and the plot:
// - centred on the anchor, its lower edge 2 * padding + kBalloonGap above it;
//   while it overlaps a box placed before, it moves up by the overlap's height
//   plus kBalloonGap;
// - for an anchor within the plot's width (its edges included: a station at
//   either end of the axis sits on them) the box, with its border, is
//   shifted sideways to lie within the plot's width; where it would rise above the plot's top it
//   hangs below the anchor instead (the same distance, stacking downwards);
//   where that leaves the bottom it stacks down from the plot's top, and
//   when nothing fits it lies inside the plot over the others;
// - a box taller than the plot starts at the plot's top (inside its border);
// - an anchor beside the plot keeps the first placement: its balloon is
//   drawn clipped, as the point itself is off the plot.
Rect PlaceBalloon(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot);

// The stem from the anchor to the box: from the anchor to the box's near
// horizontal edge; empty (zero length) when the box covers the anchor's row.
struct BalloonStem {
  int x = 0, y1 = 0, y2 = 0;
};
BalloonStem StemOf(const BalloonSpot& spot, const Rect& box);

// The box of the label of a vertical line at x (a tuned frequency), at the
// top of the plot: gap pixels right of the line, or left of it where it would
// pass the plot's right edge. None when the line is beside the plot or the
// label fits on neither side: a label cut by the plot's edge shows a stray
// part of its number.
std::optional<Rect> LineLabelBox(int x, int width, int height, int gap, const Rect& plot);

}  // namespace zk::chart
