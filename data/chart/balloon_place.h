#pragma once
// Where a chart puts the labelled balloon of a point (a station of a band
// scan): above the point with its stem, clear of the balloons placed before
// it, and inside the plot so that nothing of it is cut off.
#include <climits>
#include <optional>
#include <vector>

#include "data/chart/chart.h"

namespace zk::chart {

// Pixels between a balloon and the next one stacked on it.
inline constexpr int kBalloonGap = 5;

// Pixels kept free between a balloon's border and a trace below it: the
// trace's pen and a pixel of air, so that no line runs along the border.
inline constexpr int kTraceClearance = 2;

struct Point {
  int x = 0, y = 0;
};

// How high the traces of a chart reach in each pixel column of its plot:
// the least y any of them takes there. A balloon stands above them, so that
// none hides a peak, a flank or the floor between stations.
class TraceTops {
 public:
  TraceTops() = default;
  // Each trace a polyline of points in order; a trace that leaves the
  // plot's height still counts where it runs (above the top nothing fits).
  TraceTops(const Rect& plot, const std::vector<std::vector<Point>>& traces);
  // The least y over the columns [x0, x1); INT_MAX where no trace runs.
  int highest(int x0, int x1) const;
  bool empty() const { return top_.empty(); }

 private:
  int left_ = 0;
  std::vector<int> top_;
  // top_'s minima over runs of 2^k columns from each column, k = 1, 2, ...
  std::vector<std::vector<int>> runs_;
};

// How high the traces a chart shows reach: its active series of two
// points or more, each from point to point in the chart's pixels (its
// bottom and left axes), a missing value parting it.
TraceTops TraceTopsOf(IChart& chart);

struct BalloonSpot {
  int anchorX = 0, anchorY = 0;  // the point the stem starts from
  int width = 0, height = 0;     // of the box, padding included
  int padding = 0;
  int border = 0;  // drawn around the box: kept inside the plot with it
};

// The box of a balloon, given the boxes already placed and the plot: the
// free place FreeBalloonPlace finds; where there is none, its first place:
// centred on the anchor, its lower edge 2 * padding + kBalloonGap above it
// and, while it overlaps a box placed before (or lies so near that their
// borders would meet), moved up past that box, to kBalloonGap above it. For
// an anchor within the plot's width (its edges included: a station at
// either end of the axis sits on them) the box, with its border, is shifted
// sideways to lie within the plot's width. The box always stands above its
// anchor: hung below, or moved down over it, it would cover the station's
// own mark and the flanks of its peak; without a free place it stays where
// the stack put it, cut by the plot's top.
Rect PlaceBalloon(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot);

// The nearest free place of a box above its anchor: whole inside the plot
// with its border, above the traces (kTraceClearance below its border) and
// at least kBalloonGap from every placed box, its lower edge 2 * padding +
// kBalloonGap or more above the anchor, and over the anchor still: the
// stem rises to the lower edge a padding or more in from either corner
// (an anchor so near the plot's edge that this cannot be has the box moved
// only as far into the plot as it must). Of the places that are free, the
// one that rises least above its first place and moves least to its side
// (the sum of both, in pixels; centred first, then left before right).
// None where the room above the anchor is taken or too low for it, or the
// anchor lies beside the plot. The stems of the balloons placed (one pixel
// wide) keep a pixel of air from the box, and the box's own stem crosses
// none of them nor any placed box.
std::optional<Rect> FreeBalloonPlace(const BalloonSpot& spot, const std::vector<Rect>& placed, const Rect& plot,
                                     const TraceTops& traces = {}, const std::vector<Rect>& stems = {});

// A balloon to lay out with the others on one chart: its spot (the box's
// height is taken from the lines), the size of each of its text lines, its
// rank where the plot cannot hold all of them (higher ranks first), the
// width of the sign a shortened balloon carries after its last line shown
// (ShortenedSign: the box of a balloon that shows fewer lines than it has
// is as wide as that line with the sign needs) and the width of its
// compact first line with that sign right after it (its frequency without
// the unit: what a balloon of several lines shows where it shows one, and
// a balloon of one line where that line finds no place; 0 where it has
// none, or one no narrower than its first line).
struct BalloonWish {
  BalloonSpot spot;
  std::vector<int> lineWidths, lineHeights;
  double rank = 0;
  int signWidth = 0;
  int compactWidth = 0;
};
// The sign after the last line of a shortened balloon: an ellipsis, read at
// once as "there is more" (the whole text is the balloon's hint), right
// after the line.
inline constexpr const char* kShortenedSign = "\xE2\x80\xA6";
// The room left and right of a compact first line inside its box, and
// above and below it (each at most the balloon's padding): tighter than
// around a whole balloon's lines, so that it fits between the stems of
// close neighbours and under a low ceiling. Its stem and its lift above
// its station stay those of the balloon.
inline constexpr int kCompactPaddingX = 2, kCompactPaddingY = 3;
// Where a balloon went and how many of its lines it shows: all of them,
// fewer (those from the first on), its compact first line (lines 1,
// compact), or none (left out).
struct BalloonFit {
  Rect box;
  int lines = 0;
  bool compact = false;
};
// The spot of a balloon showing its compact first line: as wide as that
// line with its sign, as high as the first line, with the compact room
// around it.
BalloonSpot CompactSpot(const BalloonWish& wish);
// The height a balloon of one line of that height takes above its
// station's point where it stands over it: its box (the line with the
// padding above and below it and its border on top) and its lift over the
// point (its lower edge 2 * padding + kBalloonGap above it, the lower
// border within that). A plot less high than this above the highest trace
// shows no balloon over any station.
int BalloonLineRoom(int lineHeight, int padding, int border);
// The point each anchor marks on the chart: a 4 x 4 square on it. The
// balloons of the other stations keep clear of it.
Rect AnchorMark(const BalloonSpot& spot);

// Lays out the balloons of a chart, each at a free place (FreeBalloonPlace)
// clear of taken, of the marks of the other anchors, of the traces, of the
// balloons placed before it and of their stems; no stem runs across a box
// or another stem (StemOf):
// - every balloon whole in the given order, as long as each one with its
//   anchor in the plot finds a free place above it;
// - where the plot cannot hold them so, first every station its one line
//   (its name: the whole first line of a balloon of one line, the compact
//   first line of one of several lines, so that every balloon shortened
//   to a line reads alike), by rank, the highest first (the given order among equal
//   ranks), each at the one of its places (its best, as far left and as
//   far right as its station lets it stand) that leaves the most stations
//   after it room for their first lines; a station still left out gets
//   its first line where another balloon in its way finds another of its
//   places with all its lines; then, a line at a time and by rank
//   again, each balloon its next line where the balloon with it finds a
//   free place. A station whose first line finds no place above it stands
//   beside its station instead (BesideBalloonPlace), at the nearest place
//   of the plot where its first line finds room, its stem bent to reach it;
//   where a balloon in the way finds another place (above or beside its
//   station, with all its lines or its first) that makes room for both, it
//   moves. A balloon of one line whose line finds no place at all shows
//   its compact first line in its stead (BalloonWish::compactWidth),
//   sought the same ways; where a balloon in the way of that one takes
//   another of its places, fewer lines or its compact first line and so
//   leaves room for both, it does. Only a station whose compact first line
//   finds no place anywhere on the plot is left out (lines 0, an empty
//   box). The compact first line of a balloon of one line grows to the
//   whole line where that finds a place, before any balloon grows by a
//   line; that of a balloon of several lines counts as its first line and
//   grows to its first two lines. No box then lies over
//   another, a taken place, a mark (its own included), a stem or a trace,
//   or below its anchor's row where it stands over its anchor, and none is
//   cut by the plot's edge. A balloon beside its station grows beside it,
//   or above it where it finds room there; one above its station grows
//   above it.
// Balloons whose anchor lies beside the plot keep all their lines and the
// place PlaceBalloon gives them (drawn clipped, as their point).
std::vector<BalloonFit> LayOutBalloons(const std::vector<BalloonWish>& wishes, const std::vector<Rect>& taken,
                                       const Rect& plot, const TraceTops& traces = {});

// The stem from the anchor to the box. For a box over the anchor's column:
// from the anchor (x, y1) up or down to the box's near horizontal edge
// (x, y2); empty (zero length) when the box covers the anchor's row. For a
// box beside the anchor: up from the anchor to the row y2 where it meets
// the box's side (the anchor's own row where the box reaches down to it, a
// padding in from the box's corners), then along that row to the box's
// border at x2. x2 is x where the stem has no part along a row.
struct BalloonStem {
  int x = 0, y1 = 0, y2 = 0;
  int x2 = x;
};
BalloonStem StemOf(const BalloonSpot& spot, const Rect& box);

// The nearest place beside its station for a box that finds none above it
// (FreeBalloonPlace): wholly left or right of the station's mark, kept
// kBalloonGap from it, at most reach pixels from the station; inside the
// plot with its border, above the traces, clear of the placed boxes, the
// places kept clear and the stems, and reached by its stem (StemOf) above
// the traces without crossing any of them nor running past another
// station's column (stations: the other stations' anchors' x), which it
// would seem to lead from; the box stands over no other station, whose it
// would seem to be. Its top lies a padding or more above the
// station's row, so the stem never runs down. Nearest: the shortest stem,
// then the lower box. None where no such place is.
std::optional<Rect> BesideBalloonPlace(const BalloonSpot& spot, const std::vector<Rect>& placed,
                                       const std::vector<Rect>& stems, const Rect& plot,
                                       const TraceTops& traces = {}, const std::vector<int>& stations = {},
                                       int reach = INT_MAX);

// The box of the label of a vertical line at x (a tuned frequency), at the
// top of the plot: gap pixels right of the line, or left of it where it would
// pass the plot's right edge. Where it would cover a place kept clear (the
// axis' labels beside the plot, with room around them so that the label
// does not read on from their numbers) it moves on away from the line past
// it, on its side. None when the line is beside the plot or the label fits
// on neither side: a label cut by the plot's edge shows a stray part of its
// number.
std::optional<Rect> LineLabelBox(int x, int width, int height, int gap, const Rect& plot,
                                 const std::vector<Rect>& keepClear = {});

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
// places, its leader running across none of them, and its box above the
// traces (kTraceClearance between), so that it hides no peak: the
// preferred side, then the other side sideways, then turned up or down,
// then both, the leader running diagonally; then the same four with a
// steep leader (across a third of its rise, over the room beside the
// point); then the box straight over and under the point, the leader
// meeting the middle of its edge; each with the leader as given, then
// twice and three times as long, then longer still as long as a place lies
// inside the plot. A place whose leader runs above the traces too (past
// the point's own mark) comes before one whose leader crosses a trace.
// Where none of these is clear, the clear place of the plot nearest to the
// point (the leader running to the box's nearest point). Where the plot
// has none, the one of the first three lengths inside the plot
// that covers the least of the taken places, then of what lies under the
// traces (then whose leader crosses the fewest taken places); where none
// is inside, the preferred one moved into the plot.
CalloutPlace PlaceCallout(const CalloutSpot& spot, const std::vector<Rect>& taken, const Rect& plot,
                          const TraceTops& traces = {});
// Whether a callout's box and leader are clear of the taken places and its
// box stands above the traces.
bool CalloutClear(const CalloutSpot& spot, const CalloutPlace& c, const std::vector<Rect>& taken,
                  const TraceTops& traces = {});

}  // namespace zk::chart
