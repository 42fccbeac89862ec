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
// centred on the anchor, its lower edge 2 * padding + kBalloonGap above it;
// while it overlaps a box placed before (or lies so near that their borders
// would meet), it moves up past that box, to kBalloonGap above it. For an
// anchor within the plot's width (its edges included: a station at either
// end of the axis sits on them) the box, with its border, is shifted
// sideways to lie within the plot's width. Where that stack rises past the
// plot's top, a free place down from the plot's top is taken as long as it
// still lies that far above the anchor. The box always stands above its
// anchor: hung below, or moved down over it, it would cover the station's
// own mark and the flanks of its peak; without a free place it stays where
// the stack put it, cut by the plot's top (FreeBalloonPlace says whether
// it fits).
Rect PlaceBalloon(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot);

// The box PlaceBalloon gives where it lies whole inside the plot with its
// border; none where the room above the anchor is taken or too low for it,
// or the anchor lies beside the plot.
std::optional<Rect> FreeBalloonPlace(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot);

// A balloon to lay out with the others on one chart: its spot (the box's
// height is taken from the lines), the size of each of its text lines, and
// its rank where the plot cannot hold all of them (higher ranks first).
struct BalloonWish {
  BalloonSpot spot;
  std::vector<int> lineWidths, lineHeights;
  double rank = 0;
};
// Where a balloon went and how many of its lines it shows: all of them,
// fewer (those from the first on), or none (left out).
struct BalloonFit {
  Rect box;
  int lines = 0;
};
// The point each anchor marks on the chart: a 4 x 4 square on it. The
// balloons of the other stations keep clear of it.
Rect AnchorMark(const BalloonSpot& spot);

// Lays out the balloons of a chart, each clear of taken, of the marks of the
// other anchors and of the balloons placed before it:
// - every balloon whole in the given order by PlaceBalloon, as long as each
//   one with its anchor in the plot finds a free place above it;
// - where the plot cannot hold them so, the balloons take their places by
//   rank, the highest first (the given order among equal ranks), each with
//   as many of its lines as have a free place above its anchor, dropping
//   lines from the last; one that has no free place even with its first
//   line alone is left out (lines 0, an empty box). No box then lies over
//   another, a taken place or a mark (its own included) or below its
//   anchor, and none is cut by the plot's edge.
// Balloons whose anchor lies beside the plot keep all their lines and the
// place PlaceBalloon gives them (drawn clipped, as their point).
std::vector<BalloonFit> LayOutBalloons(const std::vector<BalloonWish>& wishes, const std::vector<Rect>& taken,
                                       const Rect& plot);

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

// Pixels a label moves at a time along its line while it looks for a free
// place.
inline constexpr int kLabelStep = 4;

// The box of a label that belongs to a line at an edge of the plot (a
// cursor's or a value's label): box where it would stand, moved whole into
// the plot (a label half over the axis covers the axis' own labels); while
// it covers a taken place, moved on by (stepX, stepY) along its line as
// long as it stays inside. Where no place along the line is free it keeps
// its place inside the plot. A box larger than the plot keeps its top left
// corner at the plot's.
Rect PlaceEdgeLabel(const Rect& box, int stepX, int stepY, const std::vector<Rect>& taken, const Rect& plot);

// A reading shown beside its point: a box joined to the point by a leader
// running diagonally to the box's near corner.
struct CalloutSpot {
  int anchorX = 0, anchorY = 0;   // the point
  int width = 0, height = 0;      // of the box, its frame included
  bool left = false, up = false;  // the side the caller prefers
  int leader = 30;                // sideways and up (or down), pixels
};
struct CalloutPlace {
  Rect box;
  int cornerX = 0, cornerY = 0;  // where the leader meets the box
};
// The first of these that lies inside the plot and clear of the taken
// places: the preferred side, then the other side sideways, then turned up
// or down, then both; each with the leader as given, then twice and three
// times as long. Where none is clear, the one inside the plot that covers
// the least of them; where none is inside, the preferred one moved into
// the plot.
CalloutPlace PlaceCallout(const CalloutSpot& spot, const std::vector<Rect>& taken, const Rect& plot);

}  // namespace zk::chart
