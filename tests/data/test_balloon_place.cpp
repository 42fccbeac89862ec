#include <gtest/gtest.h>

#include <algorithm>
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
      {"stacked past the top: a gap under the top still above it", plot, spot(200, 80), {{170, 30, 230, 65}},
       {170, 0, 230, 30}, true},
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
// and stands above its own station; the strongest keeps its whole balloon.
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
  EXPECT_EQ(fits[5].lines, 3) << "the strongest";  // rank (5 * 7) % 12 = 11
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

// Three close stations in a plot 100 px high have room for one whole
// balloon: the highest rank keeps it whole, the next shows its first two
// lines (as wide as they are) down from the plot's top, and the lowest,
// which finds no room even for its first line, is left out.
TEST(BalloonLayoutTest, WithoutRoomTheLowerRanksShowFewerLinesOrNone) {
  const Rect plot{0, 0, 300, 100};
  const std::vector<chart::BalloonWish> wishes = {Wish(140, 90, 10), Wish(150, 90, 30), Wish(160, 90, 20)};
  const std::vector<chart::BalloonFit> fits = chart::LayOutBalloons(wishes, {}, plot);
  ASSERT_EQ(fits.size(), 3u);
  EXPECT_EQ(fits[0].lines, 0);
  EXPECT_EQ(fits[1].lines, 3);
  EXPECT_EQ(fits[1].box, (Rect{110, 35, 190, 75}));
  EXPECT_EQ(fits[2].lines, 2);
  EXPECT_EQ(fits[2].box, (Rect{130, 1, 190, 31}));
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
