#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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
// mark and the flanks of its peak.
TEST(BalloonPlaceTest, PlacesByTheRules) {
  const Rect plot{0, 0, 400, 300}, flat{0, 0, 400, 80};
  auto spot = [](int x, int y) { return BalloonSpot{x, y, 60, 30, 5}; };
  const std::vector<PlaceCase> cases = {
      {"room above", plot, spot(200, 200), {}, {170, 155, 230, 185}, true},
      {"stacked on a neighbour, 5 px apart", plot, spot(200, 200), {{170, 155, 230, 185}}, {170, 120, 230, 150}, true},
      {"past a shorter neighbour that ends above its lower edge, 5 px apart", plot, spot(200, 200),
       {{170, 155, 230, 180}}, {170, 120, 230, 150}, true},
      {"two pixels below a neighbour, their borders would meet: stacked above it", plot,
       BalloonSpot{200, 200, 60, 30, 5, 1}, {{170, 123, 230, 153}}, {170, 88, 230, 118}, true},
      {"stacked up to the plot's top exactly", plot, spot(200, 80), {{170, 35, 230, 65}}, {170, 0, 230, 30}, true},
      {"near the top it stays above, cut by the top", plot, spot(200, 30), {}, {170, -15, 230, 15}, false},
      {"in the gap between a neighbour and a label at the top, 5 px from each", plot, spot(200, 80),
       {{170, 50, 230, 65}, {170, 0, 230, 10}}, {170, 15, 230, 45}, true},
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

// A station with less room above it than its balloon needs shows fewer of
// its lines, or none, above it: never a whole balloon hung below it over
// the flanks of its own peak, nor one moved down over its mark.
TEST(BalloonLayoutTest, WithoutRoomAboveAStationShowsFewerLinesNeverBelow) {
  const Rect plot{0, 0, 400, 300};
  const struct {
    int y;
    int lines;
    Rect box;
  } cases[] = {
      {100, 3, {160, 45, 240, 85}},
      {56, 3, {160, 1, 240, 41}},  // the border just inside the plot's top
      {50, 2, {170, 5, 230, 35}},
      {40, 1, {170, 5, 230, 25}},
      {30, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons({Wish(200, c.y, 1)}, {}, plot);
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_EQ(fits[0].lines, c.lines);
    EXPECT_EQ(fits[0].box, c.box);
  }
}

// Stations crowded near the top of the plot and at both of its edges, as a
// band scan zoomed to its strongest stations shows them: every balloon
// shown is whole inside the plot, clear of the others and of every mark,
// and stands above its own station; the strongest keeps at least its first
// line, and a station is left out only where its first line finds no room.
TEST(BalloonLayoutTest, CrowdedStationsNearTheTopStayAboveInsideAndApart) {
  const Rect plot{40, 10, 1040, 410};
  std::vector<chart::BalloonWish> wishes;
  for (int i = 0; i < 12; ++i) {
    const int x = i < 6 ? 45 + 25 * i : 1035 - 25 * (i - 6);  // crowded at both edges
    wishes.push_back(Wish(x, 60 + 7 * (i % 3), (i * 7) % 12));
  }
  const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, {}, plot);
  ASSERT_EQ(fits.size(), wishes.size());
  int shown = 0;
  for (size_t i = 0; i < fits.size(); ++i) {
    SCOPED_TRACE(i);
    if (fits[i].lines == 0) continue;
    ++shown;
    const Rect drawn = fits[i].box.grown(1);
    EXPECT_TRUE(RectInside(drawn, plot));
    EXPECT_LE(fits[i].box.bottom, wishes[i].spot.anchorY - kLift) << "not above its station";
    for (size_t k = 0; k < fits.size(); ++k) {
      EXPECT_FALSE(drawn.intersects(chart::AnchorMark(wishes[k].spot))) << "over the mark of " << k;
      if (k != i && fits[k].lines > 0) {
        EXPECT_FALSE(drawn.intersects(fits[k].box.grown(1))) << "over " << k;
      }
    }
  }
  EXPECT_GT(shown, 1);
  EXPECT_LT(shown, 12);
  // The strongest: rank (5 * 7) % 12 = 11.
  EXPECT_GE(fits[5].lines, 1) << "the strongest";
  // A station left out finds no place even for its first line among the
  // balloons shown.
  for (size_t i = 0; i < fits.size(); ++i) {
    if (fits[i].lines > 0) continue;
    std::vector<Rect> clear;
    for (size_t k = 0; k < fits.size(); ++k) {
      if (k == i) continue;
      clear.push_back(chart::AnchorMark(wishes[k].spot));
      if (fits[k].lines > 0) clear.push_back(fits[k].box);
    }
    BalloonSpot first = wishes[i].spot;
    first.width = 50 + 10, first.height = 10 + 10;
    EXPECT_EQ(chart::FreeBalloonPlace(first, clear, plot), std::nullopt) << "left out beside room: " << i;
  }
}

// With room for all of them, every balloon is whole and where PlaceBalloon
// puts it, in the given order, clear of the taken places and of the other
// stations' marks: the ranks change nothing.
TEST(BalloonLayoutTest, WithRoomEveryBalloonIsWholeInTheGivenOrder) {
  const Rect plot{0, 0, 400, 300};
  const std::vector<chart::BalloonWish> wishes = {Wish(140, 250, 10), Wish(150, 250, 30), Wish(300, 120, 20)};
  const std::vector<Rect> taken = {{250, 60, 350, 80}};
  const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, taken, plot);
  ASSERT_EQ(fits.size(), 3u);
  std::vector<Rect> placed = taken;
  for (const chart::BalloonWish& w : wishes) placed.push_back(chart::AnchorMark(w.spot));
  for (size_t i = 0; i < fits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fits[i].lines, 3);
    BalloonSpot whole = wishes[i].spot;
    whole.width = 80, whole.height = 40;
    std::vector<Rect> clear = placed;
    clear.erase(clear.begin() + static_cast<long>(taken.size() + i));  // its own mark
    EXPECT_EQ(fits[i].box, chart::PlaceBalloon(whole, clear, plot));
    placed.push_back(fits[i].box);
  }
  // The second stacks on the first; the third stays clear of the taken place.
  EXPECT_EQ(fits[1].box.bottom, fits[0].box.top - chart::kBalloonGap);
  EXPECT_FALSE(fits[2].box.grown(1).intersects(taken[0]));
}

// Three close stations, their balloons over each other's places: in a plot
// 100 px high there is room for three first lines stacked but for no
// balloon whole with a line of each other one, so each shows its first
// line; 140 px high, a line at a time by rank, the strongest shows its
// whole balloon and the others two lines each.
TEST(BalloonLayoutTest, WithoutRoomTheLowerRanksShowFewerLines) {
  const struct {
    int height;
    std::vector<int> lines;
  } cases[] = {{100, {1, 1, 1}}, {140, {2, 3, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    const Rect plot{0, 0, 300, c.height};
    const int y = c.height - 10;
    const std::vector<chart::BalloonWish> wishes = {Wish(140, y, 10), Wish(150, y, 30), Wish(160, y, 20)};
    const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, {}, plot);
    ASSERT_EQ(fits.size(), 3u);
    std::vector<int> lines;
    for (const chart::BalloonFit& f : fits) lines.push_back(f.lines);
    EXPECT_EQ(lines, c.lines);
    for (size_t i = 0; i < fits.size(); ++i) {
      EXPECT_TRUE(RectInside(fits[i].box.grown(1), plot)) << i;
      EXPECT_LE(fits[i].box.bottom, y - kLift) << i;
      EXPECT_EQ(fits[i].box.height(), 10 * fits[i].lines + 10) << i;
      for (size_t k = i + 1; k < fits.size(); ++k)
        EXPECT_FALSE(fits[i].box.grown(chart::kBalloonGap).intersects(fits[k].box)) << i << " and " << k;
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
  EXPECT_FALSE(fits[0].box.grown(1).intersects(fits[1].box.grown(1)));
  for (size_t i = 0; i < fits.size(); ++i) {
    EXPECT_TRUE(RectInside(fits[i].box.grown(1), plot)) << i;
    EXPECT_LE(fits[i].box.bottom, wishes[i].spot.anchorY - kLift) << i;
  }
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
    const Rect drawn = fits[i].box.grown(1);
    EXPECT_TRUE(RectInside(drawn, plot));
    EXPECT_LE(fits[i].box.bottom, wishes[i].spot.anchorY - kLift);
    for (size_t k = 0; k < fits.size(); ++k) {
      EXPECT_FALSE(drawn.intersects(chart::AnchorMark(wishes[k].spot))) << k;
      if (k > i) {
        EXPECT_FALSE(fits[i].box.grown(chart::kBalloonGap).intersects(fits[k].box)) << k;
      }
    }
  }
}

// A label stands over the place centred above a station; beside it, still
// over the station (its stem meeting the box's lower edge a padding in from
// the corner), the balloon has room for as many lines as the ceiling there
// allows.
TEST(BalloonLayoutTest, ABalloonTakesTheRoomBesideAPlaceTakenAboveItsStation) {
  const Rect plot{0, 0, 400, 100};
  const Rect label{100, 0, 190, 100};
  const struct {
    const char* name;
    std::optional<Rect> ceiling;
    int lines;
  } cases[] = {
      {"no ceiling: all three lines", std::nullopt, 3},
      {"ceiling down to 45: two lines", Rect{190, 0, 400, 45}, 2},
      {"ceiling down to 55: the first line", Rect{190, 0, 400, 55}, 1},
      {"ceiling down to 65: none", Rect{190, 0, 400, 65}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rect> taken{label};
    if (c.ceiling) taken.push_back(*c.ceiling);
    const chart::BalloonWish w = Wish(200, 95, 1);
    const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons({w}, taken, plot);
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_EQ(fits[0].lines, c.lines);
    if (fits[0].lines == 0) continue;
    const Rect drawn = fits[0].box.grown(1);
    for (const Rect& t : taken) EXPECT_FALSE(drawn.intersects(t));
    EXPECT_GE(w.spot.anchorX, fits[0].box.left + 5) << "the stem meets the box a padding in from its corner";
    EXPECT_LE(w.spot.anchorX, fits[0].box.right - 5);
    EXPECT_LE(fits[0].box.bottom, w.spot.anchorY - kLift);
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
// where a label takes that side, above the strong one's peak, with as many
// lines as leave the strong one its first. It never covers the trace: not
// the strong one's peak nor its flank, not its own.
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
      // Both above the strong one's peak, stacked: a line of each.
      {"a label left of the stations", {{0, 0, 185, 200}}, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<chart::BalloonWish> wishes = {Wish(200, 150, 1), Wish(216, 70, 2)};
    const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, c.taken, plot, tops);
    ASSERT_EQ(fits.size(), 2u);
    EXPECT_EQ(fits[0].lines, c.weakLines);
    EXPECT_EQ(fits[1].lines, c.strongLines);
    for (size_t i = 0; i < fits.size(); ++i) {
      SCOPED_TRACE(i);
      if (fits[i].lines == 0) continue;
      const Rect drawn = fits[i].box.grown(1);
      EXPECT_LE(drawn.bottom + chart::kTraceClearance, tops.highest(drawn.left, drawn.right)) << "over the trace";
      EXPECT_TRUE(RectInside(drawn, plot));
      EXPECT_GE(wishes[i].spot.anchorX, fits[i].box.left + 5);
      EXPECT_LE(wishes[i].spot.anchorX, fits[i].box.right - 5);
      for (const Rect& t : c.taken) EXPECT_FALSE(drawn.intersects(t));
    }
    EXPECT_EQ(fits[0].box.right <= 216 - 1, c.beside);
    EXPECT_FALSE(fits[0].box.grown(chart::kBalloonGap).intersects(fits[1].box));
  }
}

// A band of stations crowded into a low plot with a logo in its corner:
// whatever is shown is whole inside the plot, its border included, clear of
// the logo, of the other balloons' borders and of the other stations'
// marks; the strongest station keeps its whole balloon, and in a plot tall
// enough all of them are whole.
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
      // Its own mark too: a box over it hides where the station is.
      const Rect drawn = fits[i].box.grown(1);
      for (const chart::BalloonWish& w : wishes) EXPECT_FALSE(drawn.intersects(chart::AnchorMark(w.spot)));
      EXPECT_TRUE(RectInside(drawn, plot));
      EXPECT_LE(fits[i].box.bottom, wishes[i].spot.anchorY - kLift) << "not above its station";
      EXPECT_FALSE(drawn.intersects(logo));
      EXPECT_EQ(fits[i].box.height(), 10 * fits[i].lines + 10);
      for (size_t k = 0; k < fits.size(); ++k) {
        if (k == i) continue;
        if (fits[k].lines > 0) {
          EXPECT_FALSE(drawn.intersects(fits[k].box.grown(1))) << "over balloon " << k;
        }
      }
    }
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

TEST(BalloonPlaceTest, StemRunsFromTheAnchorToTheNearEdge) {
  const BalloonSpot spot{100, 50, 60, 30, 5};
  const struct {
    const char* name;
    Rect box;
    int y2;
  } cases[] = {
      {"box above", {70, 5, 130, 35}, 35},
      {"box below", {70, 65, 130, 95}, 65},
      {"box over the anchor", {70, 40, 130, 70}, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const chart::BalloonStem s = chart::StemOf(spot, c.box);
    EXPECT_EQ(s.x, 100);
    EXPECT_EQ(s.y1, 50);
    EXPECT_EQ(s.y2, c.y2);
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
// the plot, else to the first free side, else further out along its leader;
// where nothing is free it covers the least.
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
      {"nothing free: the least covered",
       spot(200, 150, false, true),
       {{0, 0, 400, 125}, {0, 185, 400, 300}, {0, 0, 200, 300}},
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

}  // namespace
}  // namespace zk
