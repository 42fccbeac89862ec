#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "data/chart/balloon_place.h"

namespace zk {
namespace {

using chart::BalloonSpot;
using chart::Rect;

bool RectInside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

struct PlaceCase {
  std::string name;
  Rect plot;
  BalloonSpot spot;
  std::vector<Rect> placed;
  Rect want;
  bool free;  // whole inside the plot: FreeBalloonPlace gives the same box
};

// Balloons of 60 x 30 pixels with padding 5: the box's lower edge sits
// 2 * 5 + 5 = 15 pixels or more above the anchor. Without room there the
// box stays above its anchor all the same (cut by the plot's top, so not
// free): below the anchor or down over it, it would hide the station's own
// mark and the flanks of its peak. Stacked on a neighbour that covers its
// station's column, its stem would run up through the neighbour: not free
// either.
TEST(BalloonPlaceTest, PlacesByTheRules) {
  const Rect plot{0, 0, 400, 300}, flat{0, 0, 400, 80};
  auto spot = [](int x, int y) { return BalloonSpot{x, y, 60, 30, 5}; };
  const std::vector<PlaceCase> cases = {
      {"room above", plot, spot(200, 200), {}, {170, 155, 230, 185}, true},
      {"stacked on a neighbour, 5 px apart: its stem through it", plot, spot(200, 200), {{170, 155, 230, 185}},
       {170, 120, 230, 150}, false},
      {"below a neighbour over its station, 5 px apart", plot, spot(200, 200), {{170, 100, 230, 150}},
       {170, 155, 230, 185}, true},
      {"past a shorter neighbour that ends above its lower edge, 5 px apart", plot, spot(200, 200),
       {{170, 155, 230, 180}}, {170, 120, 230, 150}, false},
      {"two pixels below a neighbour, their borders would meet: stacked above it", plot,
       BalloonSpot{200, 200, 60, 30, 5, 1}, {{170, 123, 230, 153}}, {170, 88, 230, 118}, false},
      {"stacked up to the plot's top exactly", plot, spot(200, 80), {{170, 35, 230, 65}}, {170, 0, 230, 30}, false},
      {"near the top it stays above, cut by the top", plot, spot(200, 30), {}, {170, -15, 230, 15}, false},
      {"in the gap between a neighbour and a label at the top, 5 px from each", plot, spot(200, 80),
       {{170, 50, 230, 65}, {170, 0, 230, 10}}, {170, 15, 230, 45}, false},
      {"in the gap between a neighbour beside its column and a label at the top", plot, spot(200, 80),
       {{100, 50, 190, 65}, {170, 0, 230, 10}}, {170, 15, 230, 45}, true},
      {"beside a neighbour that takes the place above, over its anchor still", plot, spot(200, 200),
       {{110, 100, 190, 185}}, {195, 155, 255, 185}, true},
      {"stacked past the top, no gap above it: cut by the top", plot, spot(200, 80), {{170, 10, 230, 65}},
       {170, -25, 230, 5}, false},
      {"near the left edge", plot, spot(10, 200), {}, {0, 155, 60, 185}, true},
      {"near the right edge", plot, spot(395, 200), {}, {340, 155, 400, 185}, true},
      {"in the top right corner", plot, spot(395, 20), {}, {340, -25, 400, 5}, false},
      {"an anchor beside the plot keeps its place", plot, spot(-20, 200), {}, {-50, 155, 10, 185}, false},
      {"on the left edge (the axis minimum)", plot, spot(0, 200), {}, {0, 155, 60, 185}, true},
      {"on the right edge (the axis maximum)", plot, spot(400, 200), {}, {340, 155, 400, 185}, true},
      {"one pixel beside the right edge", plot, spot(401, 200), {}, {371, 155, 431, 185}, false},
      {"a label at the top takes the room above", plot, spot(200, 60), {{180, 0, 240, 20}}, {170, -35, 230, -5},
       false},
      {"no room above in a flat plot", flat, spot(200, 40), {}, {170, -5, 230, 25}, false},
      {"taller than the plot", {0, 0, 400, 20}, spot(200, 10), {}, {170, -35, 230, -5}, false},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chart::PlaceBalloon(c.spot, c.placed, c.plot), c.want);
    EXPECT_EQ(chart::FreeBalloonPlace(c.spot, c.placed, c.plot), c.free ? std::optional<Rect>(c.want) : std::nullopt);
  }
}

// Balloons of three lines (widths 50, 40 and 70, 10 px high, padding 5,
// one-pixel border) laid out together.
chart::BalloonWish Wish(int x, int y, double rank) {
  return {BalloonSpot{x, y, 0, 0, 5, 1}, {50, 40, 70}, {10, 10, 10}, rank};
}

// The lift of these balloons' boxes above their anchors: 2 * 5 + 5.
constexpr int kLift = 15;

// The band of the simulated receiver as the band scan tab shows it at
// 1024 x 700 with the band info list dragged up: 87-108 MHz over 710
// pixels, 0-88 dBµV over the plot's height, the logo in its top right
// corner, the smoothed trace of nine stations on a floor of 8 dBµV, each
// balloon three lines (frequency, PI, PS) 15 px high, the shortened sign
// 14 px wide.
struct TBand {
  Rect plot, logo;
  std::vector<chart::BalloonWish> wishes;
  std::vector<chart::Point> trace;
};
TBand SimulatedBand(int top, int bottom) {
  TBand b;
  b.plot = {55, top, 766, bottom};
  b.logo = {667, top + 2, 760, top + 34};
  const auto x = [&](double mhz) { return 55 + static_cast<int>(std::lround((mhz - 87.0) * 711 / 21.0)); };
  const auto y = [&](double dbuv) { return bottom - static_cast<int>(std::lround(dbuv * (bottom - top) / 88.0)); };
  const struct {
    double mhz, level;
    int widths[3];
  } stations[] = {{88.8, 50, {62, 30, 46}},  {91.4, 40, {62, 30, 46}},  {95.7, 62, {62, 30, 46}},
                  {98.5, 64, {62, 32, 56}},  {100.6, 55, {69, 30, 60}}, {101.3, 43, {69, 30, 46}},
                  {103.2, 56, {69, 32, 56}}, {104.6, 55, {69, 32, 52}}, {106.9, 30, {69, 32, 62}}};
  for (const auto& s : stations)
    b.wishes.push_back({BalloonSpot{x(s.mhz), y(s.level), 0, 0, 5, 1},
                        {s.widths[0], s.widths[1], s.widths[2]},
                        {15, 15, 15},
                        s.level,
                        14});
  for (int px = b.plot.left; px <= b.plot.right; px += 2) {
    const double mhz = 87.0 + (px - 55) * 21.0 / 711;
    double level = 8;
    for (const auto& s : stations) level += (s.level - 8) * std::exp(-std::pow((mhz - s.mhz) / 0.15, 2));
    b.trace.push_back({px, y(level)});
  }
  return b;
}

// The parts of a balloon's stem: up from its station, then along a row.
std::vector<Rect> StemParts(const BalloonSpot& spot, const Rect& box) {
  const chart::BalloonStem s = chart::StemOf(spot, box);
  std::vector<Rect> parts;
  if (s.y1 != s.y2) parts.push_back({s.x, std::min(s.y1, s.y2), s.x + 1, std::max(s.y1, s.y2) + 1});
  if (s.x2 != s.x) parts.push_back({std::min(s.x, s.x2), s.y2, std::max(s.x, s.x2) + 1, s.y2 + 1});
  return parts;
}

// What a user finds wrong with a layout: a balloon outside the plot, over
// a taken place, over a mark (its own too), over or under the trace, over
// another balloon (their borders kept apart), across another station's
// stem (a stem that runs through a box joins that box to the wrong
// station), or a stem across another station's mark or along a row past
// another station (it would seem to lead from that one); a box over its
// station lower than the lift, or one beside it whose stem runs down or
// that stands over another station (it would seem to be that one's).
// One line each; "" when none.
std::string LayoutFaults(const std::vector<chart::BalloonWish>& wishes, const std::vector<chart::BalloonFit>& fits,
                         const std::vector<Rect>& taken, const Rect& plot, const chart::TraceTops& tops) {
  std::string out;
  const auto say = [&](size_t i, const std::string& what) { out += std::to_string(i) + ": " + what + "\n"; };
  for (size_t i = 0; i < fits.size(); ++i) {
    if (fits[i].lines == 0) continue;
    const BalloonSpot& spot = wishes[i].spot;
    const Rect box = fits[i].box, drawn = box.grown(1);
    if (!RectInside(drawn, plot)) say(i, "leaves the plot");
    for (const Rect& t : taken)
      if (drawn.intersects(t)) say(i, "covers a taken place");
    if (drawn.bottom + chart::kTraceClearance > tops.highest(drawn.left, drawn.right)) say(i, "lies on the trace");
    if (spot.anchorX >= box.left && spot.anchorX < box.right) {
      if (box.bottom > spot.anchorY - (2 * spot.padding + chart::kBalloonGap)) say(i, "stands too low over its station");
    } else if (box.top + spot.padding > spot.anchorY) {
      say(i, "stands beside its station lower than its stem can reach without running down");
    }
    for (size_t k = 0; k < fits.size(); ++k) {
      if (drawn.intersects(chart::AnchorMark(wishes[k].spot))) say(i, "covers the mark of " + std::to_string(k));
      if (k == i) continue;
      for (const Rect& part : StemParts(spot, box))
        if (part.intersects(chart::AnchorMark(wishes[k].spot))) say(i, "has its stem across the mark of " + std::to_string(k));
      const chart::BalloonStem s = chart::StemOf(spot, box);
      const int kx = wishes[k].spot.anchorX;
      if (s.x2 != s.x && kx > std::min(s.x, s.x2) && kx < std::max(s.x, s.x2))
        say(i, "has its stem run past station " + std::to_string(k));
      if (s.x2 != s.x && kx >= drawn.left && kx < drawn.right) say(i, "stands beside its station over " + std::to_string(k));
      if (fits[k].lines == 0) continue;
      if (k > i && drawn.intersects(fits[k].box.grown(1))) say(i, "lies over " + std::to_string(k));
      for (const Rect& part : StemParts(wishes[k].spot, fits[k].box))
        if (drawn.intersects(part)) say(i, "lies across the stem of " + std::to_string(k));
    }
  }
  return out;
}

// Where a box of that spot finds a place for station i among the balloons
// of a layout but its own, over the station or beside it: "over",
// "beside" or "".
std::string RoomFor(const BalloonSpot& spot, size_t i, const std::vector<chart::BalloonWish>& wishes,
                    const std::vector<chart::BalloonFit>& fits, const std::vector<Rect>& taken, const Rect& plot,
                    const chart::TraceTops& tops) {
  std::vector<Rect> placed = taken, stems;
  std::vector<int> stations;
  for (size_t k = 0; k < fits.size(); ++k) {
    if (k == i) continue;
    stations.push_back(wishes[k].spot.anchorX);
    placed.push_back(chart::AnchorMark(wishes[k].spot));
    if (fits[k].lines == 0) continue;
    placed.push_back(fits[k].box);
    for (const Rect& part : StemParts(wishes[k].spot, fits[k].box)) stems.push_back(part);
  }
  if (chart::FreeBalloonPlace(spot, placed, plot, tops, stems)) return "over";
  if (chart::BesideBalloonPlace(spot, placed, stems, plot, tops, stations)) return "beside";
  return "";
}

// The spot of a balloon's first n lines, with the sign where it has more.
BalloonSpot LinesSpot(const chart::BalloonWish& w, size_t n) {
  BalloonSpot s = w.spot;
  s.width = s.height = 0;
  for (size_t k = 0; k < n; ++k) s.width = std::max(s.width, w.lineWidths[k]), s.height += w.lineHeights[k];
  if (n < w.lineWidths.size()) s.width = std::max(s.width, w.lineWidths[n - 1] + w.signWidth);
  s.width += 2 * s.padding;
  s.height += 2 * s.padding;
  return s;
}

// The spot of the one line a balloon shows at the least: compact where it
// has several lines and a compact first line narrower than its first line
// (a balloon shortened to one line reads as every other one), else its
// first line (with the sign where it has more).
BalloonSpot OneLineSpot(const chart::BalloonWish& w) {
  const BalloonSpot first = LinesSpot(w, 1), compact = chart::CompactSpot(w);
  return w.lineWidths.size() > 1 && w.compactWidth > 0 && compact.width < first.width ? compact : first;
}

// The stations a layout leaves out though their one line (OneLineSpot), or
// else their compact first line, finds a place over them or beside them
// among the balloons shown. One line each; "" when none.
std::string LeftOutWithRoom(const std::vector<chart::BalloonWish>& wishes, const std::vector<chart::BalloonFit>& fits,
                            const std::vector<Rect>& taken, const Rect& plot, const chart::TraceTops& tops) {
  std::string out;
  for (size_t i = 0; i < fits.size(); ++i) {
    if (fits[i].lines > 0 || wishes[i].lineWidths.empty()) continue;
    if (const std::string room = RoomFor(OneLineSpot(wishes[i]), i, wishes, fits, taken, plot, tops);
        !room.empty())
      out += std::to_string(i) + ": room " + room + " it\n";
    else if (wishes[i].compactWidth > 0)
      if (const std::string c = RoomFor(chart::CompactSpot(wishes[i]), i, wishes, fits, taken, plot, tops); !c.empty())
        out += std::to_string(i) + ": room " + c + " it for its compact first line\n";
  }
  return out;
}

// The stations a layout shows compact though the form they grow to (a
// balloon of one line its whole line, one of several its first two lines,
// with the sign where it has more) finds a place over them or beside them
// among the other balloons. One line each; "" when none.
std::string CompactWithRoom(const std::vector<chart::BalloonWish>& wishes, const std::vector<chart::BalloonFit>& fits,
                            const std::vector<Rect>& taken, const Rect& plot, const chart::TraceTops& tops) {
  std::string out;
  for (size_t i = 0; i < fits.size(); ++i)
    if (fits[i].compact) {
      const BalloonSpot grown = LinesSpot(wishes[i], std::min<size_t>(2, wishes[i].lineWidths.size()));
      if (const std::string room = RoomFor(grown, i, wishes, fits, taken, plot, tops); !room.empty())
        out += std::to_string(i) + ": compact, its next lines have room " + room + " it\n";
    }
  return out;
}

// A station with less room above it than its balloon needs has it beside
// it, right of its mark, the stem running level from the station to the
// box's border: never a balloon hung below it over the flanks of its own
// peak, nor one moved down over its mark. A plot lower than a line's box
// holds none.
TEST(BalloonLayoutTest, WithoutRoomAboveAStationItsBalloonStandsBesideItNeverBelow) {
  const Rect plot{0, 0, 400, 300};
  const struct {
    int y;
    Rect box;
  } cases[] = {
      {100, {160, 45, 240, 85}},
      {56, {160, 1, 240, 41}},  // the border just inside the plot's top
      {50, {208, 45, 288, 85}},
      {40, {208, 35, 288, 75}},
      {30, {208, 25, 288, 65}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    const std::vector<chart::BalloonWish> wishes = {Wish(200, c.y, 1)};
    const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, {}, plot);
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_EQ(fits[0].lines, 3);
    EXPECT_EQ(fits[0].box, c.box);
    EXPECT_EQ(LayoutFaults(wishes, fits, {}, plot, {}), "");
    if (c.box.left > 200) {
      const chart::BalloonStem stem = chart::StemOf(wishes[0].spot, fits[0].box);
      EXPECT_EQ(stem.y2, c.y) << "level with the station";
      EXPECT_EQ(stem.x2, c.box.left - 1) << "to the box's border";
    }
  }
  const std::vector<chart::BalloonFit> flat = chart::LayOutBalloons({Wish(200, 10, 1)}, {}, Rect{0, 0, 400, 20});
  EXPECT_EQ(flat[0].lines, 0);
}

// Stations crowded near the top of the plot and at both of its edges, as a
// band scan zoomed to its strongest stations shows them: every balloon
// shown is whole inside the plot, clear of the others, of every mark and of
// every stem, above its own station or beside it; the strongest keeps at
// least its first line, and a station is left out only where its first
// line finds no room.
TEST(BalloonLayoutTest, CrowdedStationsNearTheTopStayInsideAndApart) {
  const Rect plot{40, 10, 1040, 410};
  std::vector<chart::BalloonWish> wishes;
  for (int i = 0; i < 12; ++i) {
    const int x = i < 6 ? 45 + 25 * i : 1035 - 25 * (i - 6);  // crowded at both edges
    wishes.push_back(Wish(x, 60 + 7 * (i % 3), (i * 7) % 12));
  }
  const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, {}, plot);
  ASSERT_EQ(fits.size(), wishes.size());
  EXPECT_EQ(LayoutFaults(wishes, fits, {}, plot, {}), "");
  EXPECT_GT(std::count_if(fits.begin(), fits.end(), [](const chart::BalloonFit& f) { return f.lines > 0; }), 1);
  // The strongest: rank (5 * 7) % 12 = 11.
  EXPECT_GE(fits[5].lines, 1) << "the strongest";
  EXPECT_EQ(LeftOutWithRoom(wishes, fits, {}, plot, {}), "");
}

// With room for all of them, every balloon is whole over its station, clear
// of the taken places, of the other stations' marks and stems: the ranks
// change nothing. A station beside a neighbour leaves the neighbour's
// column free, so that no stem has to pass its box.
TEST(BalloonLayoutTest, WithRoomEveryBalloonIsWholeOverItsStation) {
  const Rect plot{0, 0, 400, 300};
  const std::vector<Rect> taken = {{250, 60, 350, 80}};
  std::vector<chart::BalloonWish> wishes = {Wish(140, 250, 10), Wish(190, 250, 30), Wish(300, 200, 20)};
  const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, taken, plot);
  ASSERT_EQ(fits.size(), 3u);
  EXPECT_EQ(LayoutFaults(wishes, fits, taken, plot, {}), "");
  for (size_t i = 0; i < fits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fits[i].lines, 3);
    EXPECT_TRUE(fits[i].box.left <= wishes[i].spot.anchorX && wishes[i].spot.anchorX < fits[i].box.right);
  }
  EXPECT_LE(fits[0].box.right, 190) << "the first leaves its neighbour's column free";
  for (chart::BalloonWish& w : wishes) w.rank = 100 - w.rank;
  const std::vector<chart::BalloonFit> again = chart::LayOutBalloons(wishes, taken, plot);
  for (size_t i = 0; i < fits.size(); ++i) {
    EXPECT_EQ(again[i].box, fits[i].box) << i;
    EXPECT_EQ(again[i].lines, fits[i].lines) << i;
  }
}

// Three close stations, their balloons over each other's places: in a plot
// 100 px high there is no room for all of them whole, above their stations
// or beside them (their stems cannot pass each other's marks and boxes),
// but each shows its first line, and none lies across another's stem;
// 140 px high every balloon is whole.
TEST(BalloonLayoutTest, WithoutRoomCloseStationsShowFewerLines) {
  for (const int height : {100, 140}) {
    SCOPED_TRACE(height);
    const Rect plot{0, 0, 300, height};
    const int y = height - 10;
    const std::vector<chart::BalloonWish> wishes = {Wish(140, y, 10), Wish(150, y, 30), Wish(160, y, 20)};
    const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, {}, plot);
    ASSERT_EQ(fits.size(), 3u);
    EXPECT_EQ(LayoutFaults(wishes, fits, {}, plot, {}), "");
    int lines = 0;
    for (const chart::BalloonFit& f : fits) {
      EXPECT_GE(f.lines, 1);
      EXPECT_EQ(f.box.height(), 10 * f.lines + 10);
      lines += f.lines;
    }
    if (height == 100) {
      EXPECT_LT(lines, 9);
    } else {
      EXPECT_EQ(lines, 9);
    }
  }
}

// Two close stations under a low ceiling: there is room above them for
// the stronger one's whole balloon or for a line of each. Each keeps its
// first line (its frequency) rather than the stronger one taking the room
// of both; neither covers the other.
TEST(BalloonLayoutTest, EveryStationKeepsItsFirstLineWhereOneFits) {
  const Rect plot{0, 0, 300, 70};
  const std::vector<chart::BalloonWish> wishes = {Wish(150, 65, 2), Wish(160, 65, 1)};
  const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, {}, plot);
  ASSERT_EQ(fits.size(), 2u);
  EXPECT_GE(fits[0].lines, 1) << "the stronger";
  EXPECT_GE(fits[1].lines, 1) << "the weaker";
  EXPECT_EQ(LayoutFaults(wishes, fits, {}, plot, {}), "");
}

// Three stations whose first lines fit together only where the strongest's
// balloon stands aside: the station left out at first gets its line once
// the balloon in its way moves to another of its places.
TEST(BalloonLayoutTest, ABalloonInTheWayMovesForAStationsFirstLine) {
  const Rect plot{0, 0, 300, 93};
  const auto wish = [](int x, int y, int firstWidth, double rank) {
    return chart::BalloonWish{BalloonSpot{x, y, 0, 0, 5, 1}, {firstWidth, 30, 30}, {10, 10, 10}, rank};
  };
  const std::vector<chart::BalloonWish> wishes = {wish(155, 74, 34, 4), wish(115, 81, 66, 2), wish(164, 59, 66, 98)};
  const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, {}, plot);
  ASSERT_EQ(fits.size(), 3u);
  for (size_t i = 0; i < fits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(fits[i].lines, 1);
    for (size_t k = i + 1; k < fits.size(); ++k)
      EXPECT_FALSE(fits[i].box.grown(chart::kBalloonGap).intersects(fits[k].box)) << k;
  }
  EXPECT_EQ(LayoutFaults(wishes, fits, {}, plot, {}), "");
}

// A label stands over the place centred above a station; beside it, still
// over the station (its stem meeting the box's lower edge a padding in from
// the corner), the balloon has room for its three lines. Under a ceiling
// right of the label there is room for fewer there, and the balloon stands
// beside its station instead, under the ceiling, with as many lines as the
// room there holds.
TEST(BalloonLayoutTest, ABalloonTakesTheRoomBesideAPlaceTakenAboveItsStation) {
  const Rect plot{0, 0, 400, 100};
  const Rect label{100, 0, 190, 100};
  const struct {
    const char* name;
    std::optional<Rect> ceiling;
    int lines;
    bool over;  // over its station, else beside it
  } cases[] = {
      {"no ceiling: all three lines over the station", std::nullopt, 3, true},
      {"ceiling down to 45: three lines beside", Rect{190, 0, 400, 45}, 3, false},
      {"ceiling down to 55: two lines beside", Rect{190, 0, 400, 55}, 2, false},
      {"ceiling down to 65: the first line beside", Rect{190, 0, 400, 65}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rect> taken{label};
    if (c.ceiling) taken.push_back(*c.ceiling);
    const std::vector<chart::BalloonWish> wishes = {Wish(200, 95, 1)};
    const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, taken, plot);
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_EQ(fits[0].lines, c.lines);
    EXPECT_EQ(LayoutFaults(wishes, fits, taken, plot, {}), "");
    EXPECT_EQ(fits[0].box.left + 5 <= 200 && 200 <= fits[0].box.right - 5, c.over)
        << "the stem meets the box a padding in from its corner";
  }
}

// How high a trace reaches in each pixel column: each segment the least y
// it takes within the column; columns between two pieces of a trace (a gap
// in it) and beside it have none; a trace above the plot's top counts
// there too.
TEST(BalloonLayoutTest, TraceTopsAreTheHighestRowOfEachColumn) {
  const Rect plot{0, 0, 100, 100};
  const chart::TraceTops tops(plot, {{{10, 80}, {20, 40}, {30, 80}}, {{60, 50}, {70, 50}}, {{80, -20}, {90, -20}}});
  const struct {
    int x0, x1, want;
  } cases[] = {
      {0, 10, INT_MAX},  // before the trace
      {10, 11, 76},      // the first column of a rising segment: its end within the column
      {19, 21, 40},      // the peak
      {25, 26, 60},      // on the falling flank
      {12, 28, 40},      // across the peak
      {31, 60, INT_MAX}, // the gap between two pieces
      {55, 65, 50},
      {85, 86, -20},     // above the plot
      {-10, 5, INT_MAX}, // beside the plot
      {95, 120, INT_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(tops.highest(c.x0, c.x1), c.want) << c.x0 << ".." << c.x1;
  EXPECT_TRUE(chart::TraceTops().empty());
  EXPECT_EQ(chart::TraceTops().highest(0, 100), INT_MAX);
}

// A weak station just left of a strong one, as 101.3 MHz beside 100.6 MHz:
// its balloon stands over its own station beside the strong one's peak, or
// where a label takes that side, beside its station right of it, above the
// strong one's flank. It never covers the trace: not the strong one's peak
// nor its flank, not its own.
TEST(BalloonLayoutTest, ABalloonStandsClearOfTheNeighboursPeak) {
  const Rect plot{0, 0, 400, 200};
  // The floor at 190, the weak station at (200, 150), the strong one at
  // (216, 70).
  const std::vector<chart::Point> trace = {{0, 190}, {190, 190}, {200, 150}, {206, 188},
                                           {216, 70}, {226, 190}, {400, 190}};
  const chart::TraceTops tops(plot, {trace});
  const struct {
    const char* name;
    std::vector<Rect> taken;
    int weakLines, strongLines;
    bool beside;  // the weak one's balloon beside the strong one's peak, not above it
  } cases[] = {
      {"room beside", {}, 3, 3, true},
      // Beside its station, right of it: above the strong one's flank.
      {"a label left of the stations", {{0, 0, 185, 200}}, 3, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<chart::BalloonWish> wishes = {Wish(200, 150, 1), Wish(216, 70, 2)};
    const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, c.taken, plot, tops);
    ASSERT_EQ(fits.size(), 2u);
    EXPECT_EQ(fits[0].lines, c.weakLines);
    EXPECT_EQ(fits[1].lines, c.strongLines);
    EXPECT_EQ(LayoutFaults(wishes, fits, c.taken, plot, tops), "");
    EXPECT_EQ(fits[0].box.right <= 216 - 1, c.beside);
    EXPECT_FALSE(fits[0].box.grown(chart::kBalloonGap).intersects(fits[1].box));
  }
}

// A band of stations crowded into a low plot with a logo in its corner:
// whatever is shown is inside the plot, its border included, clear of the
// logo, of the other balloons' borders, of the stations' marks and stems;
// the strongest station keeps its whole balloon, and in a plot tall enough
// all of them are whole.
TEST(BalloonLayoutTest, ACrowdedLowPlotShowsOnlyWholeClearBalloons) {
  const Rect low{40, 30, 740, 160}, tall{40, 30, 740, 530};
  const Rect logo{560, 125, 740, 160};
  for (const Rect& plot : {low, tall}) {
    SCOPED_TRACE(plot.height());
    std::vector<chart::BalloonWish> wishes;
    for (int i = 0; i < 10; ++i) {
      const double level = 30 + (i * 37) % 41;  // 30 .. 70, in no order
      wishes.push_back(Wish(60 + 65 * i, plot.bottom - static_cast<int>(level), level));
    }
    const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, {logo}, plot);
    ASSERT_EQ(fits.size(), wishes.size());
    int whole = 0;
    for (size_t i = 0; i < fits.size(); ++i) {
      SCOPED_TRACE(i);
      if (fits[i].lines == 3) ++whole;
      if (fits[i].lines == 0) continue;
      EXPECT_EQ(fits[i].box.height(), 10 * fits[i].lines + 10);
    }
    EXPECT_EQ(LayoutFaults(wishes, fits, {logo}, plot, {}), "");
    const auto strongest = std::max_element(wishes.begin(), wishes.end(),
                                            [](const auto& a, const auto& b) { return a.rank < b.rank; });
    EXPECT_EQ(fits[static_cast<size_t>(strongest - wishes.begin())].lines, 3);
    if (plot == tall) {
      EXPECT_EQ(whole, 10);
    } else {
      EXPECT_LT(whole, 10);
      EXPECT_GT(whole, 0);
    }
  }
}

// The band in a plot too low for the balloons over their stations (the
// band info list dragged up): a station shows at least its frequency
// wherever its first line finds a place on the plot, over its station or
// beside it, given the balloons shown; a station is left out only where
// none is left (five crowded stations and the logo in 250 pixels of a plot
// 100 pixels high cannot all have a box above their peaks), and in a plot
// 300 pixels high none is. Lower than a line's box there is no place
// anywhere, and none shows a balloon.
TEST(BalloonLayoutTest, EveryStationKeepsItsFrequencyInALowPlot) {
  for (const int height : {100, 140, 200, 300}) {
    SCOPED_TRACE(height);
    const TBand b = SimulatedBand(198, 198 + height);
    const chart::TraceTops tops(b.plot, {b.trace});
    const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(b.wishes, {b.logo}, b.plot, tops);
    ASSERT_EQ(fits.size(), b.wishes.size());
    EXPECT_EQ(LayoutFaults(b.wishes, fits, {b.logo}, b.plot, tops), "");
    EXPECT_EQ(LeftOutWithRoom(b.wishes, fits, {b.logo}, b.plot, tops), "");
    const auto leftOut =
        std::count_if(fits.begin(), fits.end(), [](const chart::BalloonFit& f) { return f.lines == 0; });
    if (height >= 300) {
      EXPECT_EQ(leftOut, 0);
    }
  }
  const TBand flat = SimulatedBand(250, 274);  // lower than a box of one line with its border
  const chart::TraceTops tops(flat.plot, {flat.trace});
  for (const chart::BalloonFit& f : chart::LayOutBalloons(flat.wishes, {}, flat.plot, tops)) EXPECT_EQ(f.lines, 0);
}

// The smoothed trace as the peak finder draws it, in pixels, from its
// valleys and peaks: level along the floor, and from each valley up to a
// peak and down again a curve that leaves both level (a cubic Bezier with
// its inner points midway across).
std::vector<chart::Point> SmoothTrace(const std::vector<chart::Point>& extrema) {
  std::vector<chart::Point> out{extrema.front()};
  for (size_t k = 1; k < extrema.size(); ++k) {
    const chart::Point a = extrema[k - 1], b = extrema[k];
    if (a.y == b.y) {
      out.push_back(b);
      continue;
    }
    const double c = (a.x + b.x) / 2.0;
    for (int i = 1; i <= 20; ++i) {
      const double t = i / 20.0, u = 1 - t;
      const double x = u * u * u * a.x + 3 * u * t * c + t * t * t * b.x;
      const double y = (u * u * u + 3 * u * u * t) * a.y + (3 * u * t * t + t * t * t) * b.y;
      out.push_back({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
    }
  }
  return out;
}

// A band as the program drew it (what its drawing handed the layout): the
// plot, the places taken (the logo; the MKR and REF labels and the MKR
// reading where they found no room beside the balloons), each station's
// point and the widths of its lines (frequency, PI, PS, 14 px high,
// padding 5, the shortened sign 16 px wide) and of its compact first line
// with the sign, and its smoothed trace.
struct TDrawnStation {
  int x, y;
  double level;
  std::vector<int> widths;
  int compact;
};
struct TDrawnBand {
  Rect plot;
  std::vector<Rect> taken;
  std::vector<chart::BalloonWish> wishes;
  std::vector<chart::Point> trace;
};
TDrawnBand DrawnBand(const Rect& plot, const std::vector<Rect>& taken, const std::vector<TDrawnStation>& stations,
                     const std::vector<chart::Point>& extrema) {
  TDrawnBand b{plot, taken, {}, SmoothTrace(extrema)};
  for (const TDrawnStation& s : stations)
    b.wishes.push_back({BalloonSpot{s.x, s.y, 0, 0, 5, 1}, s.widths, std::vector<int>(s.widths.size(), 14),
                        s.level, 16, s.compact});
  return b;
}

// The nine stations of the simulated receiver with their names, as a band
// file saved after an analysis shows them in the band comparison at
// 1024 x 700: a plot of 477 x 275 px beside the side panel, the logo in
// its top right corner.
TDrawnBand ComparedBand() {
  return DrawnBand({50, 15, 527, 290}, {{429, 18, 522, 49}},
                   {{91, 145, 47, {64, 32, 54}, 46},       // 88.80 MHz, D311, ZK ONE
                    {150, 158, 43, {64, 32, 56}, 46},      // 91.40 MHz, D312, ZK TWO
                    {248, 112, 58, {64, 32, 54}, 46},      // 95.70 MHz, D311, ZK ONE
                    {311, 90, 65, {64, 33, 54}, 46},       // 98.50 MHz, D3C2, ZK TEST
                    {359, 117, 56.33, {71, 32, 58}, 54},   // 100.60 MHz, D321, ZK MARK
                    {375, 161, 42, {71, 32, 54}, 54},      // 101.30 MHz, D311, ZK ONE
                    {418, 111, 58.33, {71, 33, 54}, 54},   // 103.20 MHz, D3C2, ZK TEST
                    {450, 127, 53, {71, 32, 52}, 54},      // 104.60 MHz, D322, ZK TIME
                    {502, 213, 25, {71, 32, 59}, 54}},     // 106.90 MHz, D318, ZK LOCAL
                   {{50, 265}, {84, 265}, {91, 145}, {98, 265}, {143, 265}, {150, 158}, {157, 265},
                    {240, 265}, {248, 112}, {256, 265}, {302, 265}, {311, 90}, {320, 265}, {351, 265},
                    {359, 117}, {367, 265}, {375, 161}, {382, 265}, {410, 265}, {418, 111}, {426, 265},
                    {442, 265}, {450, 127}, {458, 265}, {497, 265}, {502, 213}, {507, 265}, {527, 265}});
}

// The same stations on the band scan tab with the band info list dragged
// up until the plot is 76 px high, as measured at 1024 x 700 (a plot 711 px
// wide) and 1600 x 1000 (1287 px): each station's frequency, the row of its
// point (the peaks reach within 20 to 54 px of the plot's top), its level
// and the widths of its lines and compact first line; its trace from the
// floor (row 83) up to each peak and down again, its points at the
// frequencies measured. The bottom axis runs from 87 to 108 MHz. Taken
// besides the logo: the MKR line's label at the top by the line at 97.5
// MHz, the REF line's at the bottom left.
TDrawnBand DraggedUpBand(int plotWidth) {
  struct TStation {
    double mhz;
    int y;
    double level;
    std::vector<int> widths;
    int compact;
  };
  static const TStation kStations[] = {
      {88.8, 50, 47, {64, 32, 54}, 46},     {91.4, 54, 43, {64, 32, 56}, 46},
      {95.7, 41, 58, {64, 32, 54}, 46},     {98.5, 35, 65.33, {64, 33, 54}, 46},
      {100.6, 42, 56.33, {71, 32, 58}, 54}, {101.3, 55, 42, {71, 32, 54}, 54},
      {103.2, 41, 58.33, {71, 33, 54}, 54}, {104.6, 45, 53, {71, 32, 52}, 54},
      {106.9, 69, 25, {71, 32, 59}, 54}};
  // The trace on the floor between the stations, MHz.
  static const double kFloor[] = {87.0,   88.5,  89.1,   91.1,   91.7,   95.355, 96.01,  98.1,   98.9, 100.28,
                                  100.95, 101.6, 102.85, 103.55, 104.27, 104.95, 106.73, 107.07, 108.0};
  const auto x = [&](double mhz) {
    return 50 + static_cast<int>(std::lround((mhz - 87.0) / 21.0 * plotWidth));
  };
  std::vector<TDrawnStation> stations;
  std::vector<std::pair<double, int>> extrema;
  for (const TStation& s : kStations) {
    stations.push_back({x(s.mhz), s.y, s.level, s.widths, s.compact});
    extrema.emplace_back(s.mhz, s.y);
  }
  for (const double f : kFloor) extrema.emplace_back(f, 83);
  std::sort(extrema.begin(), extrema.end());
  std::vector<chart::Point> trace;
  for (const auto& [mhz, y] : extrema) trace.push_back({x(mhz), y});
  const int right = 50 + plotWidth;
  return DrawnBand({50, 15, right, 91}, {{right - 98, 18, right - 5, 49}}, stations, trace);
}

// Which stations of a layout show no line, by index.
std::string LeftOut(const std::vector<chart::BalloonFit>& fits) {
  std::string out;
  for (size_t i = 0; i < fits.size(); ++i)
    if (fits[i].lines == 0) out += std::to_string(i) + " ";
  return out;
}

// The band file in the comparison: 106.90 MHz's first line does not fit
// between 104.60 MHz's flank and the plot's right edge, and 100.60 MHz
// stands under the place of 101.30 MHz's balloon. Every station shows at
// least its frequency, compact where its whole first line finds no place;
// nothing lies over another box, a mark, a stem or the trace.
TEST(BalloonLayoutTest, EveryStationOfTheComparedBandShowsItsFrequency) {
  const TDrawnBand b = ComparedBand();
  const chart::TraceTops tops(b.plot, {b.trace});
  const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(b.wishes, b.taken, b.plot, tops);
  ASSERT_EQ(fits.size(), b.wishes.size());
  EXPECT_EQ(LeftOut(fits), "");
  EXPECT_EQ(LayoutFaults(b.wishes, fits, b.taken, b.plot, tops), "");
  EXPECT_EQ(CompactWithRoom(b.wishes, fits, b.taken, b.plot, tops), "");
}

// The band in a plot 76 px high (the band info list dragged up), the
// peaks 20 to 54 px below its top: at 1600 x 1000 every station shows at
// least its compact frequency, beside its peak where the room above it is
// too low. At 1024 x 700 the stations stand closer: those left out find
// no place for their compact frequency even alone on the plot (between
// their neighbours' marks, under the logo), and every other one shows it.
TEST(BalloonLayoutTest, EveryStationOfALowPlotShowsAtLeastItsCompactFrequency) {
  for (const TDrawnBand& b : {DraggedUpBand(1287), DraggedUpBand(711)}) {
    SCOPED_TRACE(b.plot.width());
    const chart::TraceTops tops(b.plot, {b.trace});
    const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(b.wishes, b.taken, b.plot, tops);
    ASSERT_EQ(fits.size(), b.wishes.size());
    EXPECT_EQ(LayoutFaults(b.wishes, fits, b.taken, b.plot, tops), "");
    EXPECT_EQ(LeftOutWithRoom(b.wishes, fits, b.taken, b.plot, tops), "");
    EXPECT_EQ(CompactWithRoom(b.wishes, fits, b.taken, b.plot, tops), "");
    std::string withoutPlace;
    for (size_t i = 0; i < b.wishes.size(); ++i) {
      // Only the marks of the other stations and the logo in its way.
      std::vector<Rect> placed = b.taken;
      std::vector<int> stations;
      for (size_t k = 0; k < b.wishes.size(); ++k)
        if (k != i) placed.push_back(chart::AnchorMark(b.wishes[k].spot)), stations.push_back(b.wishes[k].spot.anchorX);
      const BalloonSpot compact = chart::CompactSpot(b.wishes[i]);
      if (!chart::FreeBalloonPlace(compact, placed, b.plot, tops) &&
          !chart::BesideBalloonPlace(compact, placed, {}, b.plot, tops, stations))
        withoutPlace += std::to_string(i) + " ";
    }
    EXPECT_EQ(LeftOut(fits), withoutPlace);
    if (b.plot.width() > 1000) {
      EXPECT_EQ(withoutPlace, "");
    }
  }
}

// A weak station beside a strong one, its balloon in the place above the
// strong one's peak (as 106.9 MHz beside 104.6 MHz): the strong one's
// balloon never stands above it with its stem running up through it, nor
// does any balloon of the simulated band cross another station's stem.
TEST(BalloonLayoutTest, NoBalloonStandsAcrossAnotherStationsStem) {
  const Rect plot{0, 0, 400, 300};
  std::vector<chart::Point> trace;
  for (int x = 0; x <= 400; x += 2) {
    const double y = 280 - 30 * std::exp(-std::pow((x - 200) / 6.0, 2)) - 130 * std::exp(-std::pow((x - 215) / 6.0, 2));
    trace.push_back({x, static_cast<int>(std::lround(y))});
  }
  const chart::TraceTops tops(plot, {trace});
  const std::vector<chart::BalloonWish> wishes = {
      {BalloonSpot{200, 250, 0, 0, 5, 1}, {70, 30, 40}, {10, 10, 10}, 1},
      {BalloonSpot{215, 150, 0, 0, 5, 1}, {70, 30, 40}, {10, 10, 10}, 2}};
  const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, {}, plot, tops);
  ASSERT_EQ(fits.size(), 2u);
  EXPECT_EQ(fits[0].lines, 3);
  EXPECT_EQ(fits[1].lines, 3);
  EXPECT_EQ(LayoutFaults(wishes, fits, {}, plot, tops), "");
  for (const int height : {260, 400}) {
    SCOPED_TRACE(height);
    const TBand b = SimulatedBand(120, 120 + height);
    const chart::TraceTops bandTops(b.plot, {b.trace});
    EXPECT_EQ(LayoutFaults(b.wishes, chart::LayOutBalloons(b.wishes, {b.logo}, b.plot, bandTops), {b.logo}, b.plot,
                           bandTops),
              "");
  }
}

// A one-line balloon over its station needs BalloonLineRoom above the
// station's point: with that much it stands there, with a pixel less it
// finds no place over the station.
TEST(BalloonPlaceTest, AOneLineBalloonNeedsItsLineRoomAboveItsStation) {
  for (const int line : {12, 15, 19}) {
    SCOPED_TRACE(line);
    const int room = chart::BalloonLineRoom(line, 5, 1);
    const Rect plot{0, 10, 400, 300};
    BalloonSpot spot{200, plot.top + room, 60, line + 10, 5, 1};
    const std::optional<Rect> box = chart::FreeBalloonPlace(spot, {}, plot);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->top, plot.top + 1);
    --spot.anchorY;
    EXPECT_FALSE(chart::FreeBalloonPlace(spot, {}, plot).has_value());
  }
}

// A border around the box stays inside the plot too, on every side.
TEST(BalloonPlaceTest, TheBorderStaysInsideThePlot) {
  const Rect plot{0, 0, 400, 300};
  const struct {
    const char* name;
    int x, y;
    Rect want;
  } cases[] = {
      {"left edge", 0, 200, {1, 155, 61, 185}},
      {"right edge", 400, 200, {339, 155, 399, 185}},
      {"top corner", 400, 46, {339, 1, 399, 31}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect box = chart::PlaceBalloon(BalloonSpot{c.x, c.y, 60, 30, 5, 1}, {}, plot);
    EXPECT_EQ(box, c.want);
    EXPECT_TRUE(RectInside(box.grown(1), plot));
  }
}

// The label of a vertical line sits whole at the top of the plot, or is
// left out where it would show cut.
TEST(BalloonPlaceTest, LineLabelsShowWholeOrNotAtAll) {
  const Rect plot{50, 10, 450, 310};
  const struct {
    const char* name;
    int x;
    std::optional<Rect> want;
  } cases[] = {
      {"right of the line", 200, Rect{203, 10, 243, 24}},
      {"on the left edge", 50, Rect{53, 10, 93, 24}},
      {"near the right edge: left of the line", 430, Rect{387, 10, 427, 24}},
      {"on the right edge", 450, Rect{407, 10, 447, 24}},
      {"beside the plot on the left", 30, std::nullopt},
      {"beside the plot on the right", 451, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chart::LineLabelBox(c.x, 40, 14, 3, plot), c.want);
  }
  EXPECT_EQ(chart::LineLabelBox(60, 40, 14, 3, Rect{50, 10, 80, 310}), std::nullopt) << "fits on neither side";
}

// The label of a line on or near the plot's left edge keeps clear of the
// axis' labels left of the plot (with a label's height of room around
// them): it moves right past that room; further right it stays by its
// line. Near the right edge it goes left of its line, moved left past a
// place kept clear there.
TEST(BalloonPlaceTest, LineLabelsKeepClearOfTheAxisLabels) {
  const Rect plot{50, 10, 450, 310};
  const Rect axisLabels = Rect{0, -4, 50, 324}.grown(14);  // up to 64
  const Rect corner{380, 0, 420, 40};
  const struct {
    const char* name;
    int x;
    std::optional<Rect> want;
  } cases[] = {
      {"on the left edge: past the axis labels' room", 50, Rect{64, 10, 104, 24}},
      {"near the left edge: past it too", 55, Rect{64, 10, 104, 24}},
      {"clear of it: by its line", 61, Rect{64, 10, 104, 24}},
      {"further right: by its line", 200, Rect{203, 10, 243, 24}},
      {"near the right edge: left of its line, past the corner", 430, Rect{340, 10, 380, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chart::LineLabelBox(c.x, 40, 14, 3, plot, {axisLabels, corner}), c.want);
  }
  EXPECT_EQ(chart::LineLabelBox(60, 40, 14, 3, Rect{50, 10, 100, 310}, {axisLabels}), std::nullopt)
      << "no room past the axis labels";
}

// Over the anchor's column the stem runs straight to the box's near edge;
// beside it, up to the row where it meets the box's side (the anchor's own
// where the box reaches down to it, a padding in from the box's corners)
// and along that row to the box's border.
TEST(BalloonPlaceTest, StemRunsFromTheAnchorToTheNearEdge) {
  const BalloonSpot spot{100, 50, 60, 30, 5};
  const struct {
    const char* name;
    Rect box;
    int y2, x2;
  } cases[] = {
      {"box above", {70, 5, 130, 35}, 35, 100},
      {"box below", {70, 65, 130, 95}, 65, 100},
      {"box over the anchor", {70, 40, 130, 70}, 50, 100},
      {"box right, level with the anchor", {108, 30, 168, 60}, 50, 107},
      {"box left, level with the anchor", {40, 40, 92, 70}, 50, 92},
      {"box right, above the anchor", {108, 10, 168, 40}, 35, 107},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const chart::BalloonStem s = chart::StemOf(spot, c.box);
    EXPECT_EQ(s.x, 100);
    EXPECT_EQ(s.y1, 50);
    EXPECT_EQ(s.y2, c.y2);
    EXPECT_EQ(s.x2, c.x2);
  }
}

// A line's label at the plot's edge stays whole inside the plot (half over
// the axis it covers the axis' own labels) and moves along its line past
// what was drawn there before.
TEST(BalloonPlaceTest, EdgeLabelsStayInsideAndMoveAlongTheirLine) {
  const Rect plot{50, 10, 450, 310};
  const struct {
    const char* name;
    Rect box;
    int stepX, stepY;
    std::vector<Rect> taken;
    Rect want;
  } cases[] = {
      {"free: where it stands", {100, 100, 160, 122}, 4, 0, {}, {100, 100, 160, 122}},
      {"a line on the bottom edge: lifted inside", {54, 299, 114, 321}, 4, 0, {}, {54, 288, 114, 310}},
      {"a line on the top edge: lowered inside", {54, 0, 114, 22}, 4, 0, {}, {54, 10, 114, 32}},
      {"a top label at the right edge: moved left", {430, 10, 490, 32}, 0, 4, {}, {390, 10, 450, 32}},
      {"a left-edge label past a balloon",
       {54, 100, 114, 122},
       4,
       0,
       {{40, 90, 120, 130}},
       {122, 100, 182, 122}},
      {"a top label below a balloon", {200, 10, 240, 32}, 0, 4, {{190, 10, 260, 50}}, {200, 50, 240, 72}},
      {"a bottom label above a balloon",
       {200, 288, 240, 310},
       0,
       -4,
       {{190, 270, 260, 310}},
       {200, 248, 240, 270}},
      {"no free place along the line: kept",
       {54, 100, 114, 122},
       4,
       0,
       {{0, 0, 500, 400}},
       {54, 100, 114, 122}},
      {"larger than the plot: from its corner", {0, 0, 500, 22}, 4, 0, {}, {50, 10, 550, 32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chart::PlaceEdgeLabel(c.box, c.stepX, c.stepY, c.taken, plot), c.want);
  }
}

// A reading's box goes to the side asked for where that is free and inside
// the plot, else to the first free side, else further out along its leader,
// else to the nearest free place of the plot; where nothing is free it
// covers the least.
TEST(BalloonPlaceTest, CalloutsTakeTheFirstFreeSide) {
  const Rect plot{0, 0, 400, 300};
  auto spot = [](int x, int y, bool left, bool up) { return chart::CalloutSpot{x, y, 80, 20, left, up, 30}; };
  const struct {
    const char* name;
    chart::CalloutSpot spot;
    std::vector<Rect> taken;
    Rect want;
    int cornerX, cornerY;
  } cases[] = {
      {"right and up as asked", spot(200, 150, false, true), {}, {230, 100, 310, 120}, 230, 120},
      {"left and down as asked", spot(200, 150, true, false), {}, {90, 180, 170, 200}, 170, 180},
      {"a balloon there: the other side",
       spot(200, 150, false, true),
       {{240, 90, 300, 125}},
       {90, 100, 170, 120},
       170,
       120},
      {"a balloon across the leader (a box drawn over the line would hide where it leads): the other side",
       spot(200, 150, false, true),
       {{208, 128, 222, 142}},
       {90, 100, 170, 120},
       170,
       120},
      {"both sides above taken: below",
       spot(200, 150, false, true),
       {{60, 90, 340, 125}},
       {230, 180, 310, 200},
       230,
       180},
      {"the right edge: turned left", spot(380, 150, false, true), {}, {270, 100, 350, 120}, 350, 120},
      {"the top edge: turned down", spot(200, 20, false, true), {}, {230, 50, 310, 70}, 230, 50},
      {"all four near sides taken: further out",
       spot(200, 150, false, true),
       {{60, 90, 340, 210}},
       {260, 70, 340, 90},
       260,
       90},
      {"nothing free along the leaders: the nearest free place, the leader to its nearest point",
       spot(200, 150, false, true),
       {{0, 0, 400, 125}, {0, 185, 400, 300}, {0, 0, 200, 300}},
       {232, 128, 312, 148},
       232,
       147},
      {"nothing free: the least covered",
       spot(200, 150, false, true),
       {{0, 0, 400, 125}, {0, 145, 400, 300}, {0, 0, 200, 300}},
       {230, 180, 310, 200},
       230,
       180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const chart::CalloutPlace got = chart::PlaceCallout(c.spot, c.taken, plot);
    EXPECT_EQ(got.box, c.want);
    EXPECT_EQ(got.cornerX, c.cornerX);
    EXPECT_EQ(got.cornerY, c.cornerY);
    EXPECT_TRUE(RectInside(got.box, plot));
  }
  // A plot too small for any side: the preferred place moved into it.
  const chart::CalloutPlace tiny = chart::PlaceCallout(spot(50, 20, false, true), {}, Rect{0, 0, 100, 40});
  EXPECT_EQ(tiny.box, (Rect{20, 0, 100, 20}));
}

// A reading's box stands above the traces, so that it hides no peak: on
// the other side of a peak beside its point, straight over its point
// between two peaks, further up over a wall of traces around it (its leader
// rising between the walls), and on the side whose leader runs above a
// spike rather than across it.
TEST(BalloonPlaceTest, CalloutsStandAboveTheTraces) {
  const Rect plot{0, 0, 400, 300};
  const chart::CalloutSpot spot{200, 280, 80, 20, false, true, 30};
  const auto tops = [&](const std::vector<chart::Point>& trace) { return chart::TraceTops(plot, {trace}); };
  const struct {
    const char* name;
    std::vector<chart::Point> trace;
    Rect want;
  } cases[] = {
      {"a peak right of the point: up to the left",
       {{0, 280}, {230, 280}, {250, 150}, {270, 280}, {400, 280}},
       {90, 230, 170, 250}},
      {"peaks either side: straight over the point",
       {{0, 280}, {140, 280}, {150, 100}, {160, 280}, {240, 280}, {250, 100}, {260, 280}, {400, 280}},
       {160, 230, 240, 250}},
      {"walls around the point: straight over them, the leader up between them",
       {{0, 280},
        {100, 280},
        {100, 120},
        {190, 120},
        {190, 280},
        {210, 280},
        {210, 120},
        {300, 120},
        {300, 280},
        {400, 280}},
       {160, 80, 240, 100}},
      {"a spike beside the point: the leader runs not across it",
       {{0, 280}, {210, 280}, {215, 200}, {220, 280}, {400, 280}},
       {90, 230, 170, 250}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const chart::TraceTops traces = tops(c.trace);
    const chart::CalloutPlace got = chart::PlaceCallout(spot, {}, plot, traces);
    EXPECT_EQ(got.box, c.want);
    EXPECT_TRUE(chart::CalloutClear(spot, got, {}, traces));
  }
  // Without the traces the box stands on the side asked for.
  EXPECT_EQ(chart::PlaceCallout(spot, {}, plot).box, (Rect{230, 230, 310, 250}));
  // Traces over the whole plot: no place is clear, the one asked for stands.
  const chart::TraceTops high = tops({{0, 5}, {400, 5}});
  const chart::CalloutPlace covered = chart::PlaceCallout(spot, {}, plot, high);
  EXPECT_EQ(covered.box, (Rect{230, 230, 310, 250}));
  EXPECT_FALSE(chart::CalloutClear(spot, covered, {}, high));
}

}  // namespace
}  // namespace zk
