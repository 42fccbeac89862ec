#include <gtest/gtest.h>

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
};

// Balloons of 60 x 30 pixels with padding 5: the box's lower edge sits
// 2 * 5 + 5 = 15 pixels above the anchor when there is room.
TEST(BalloonPlaceTest, PlacesByTheRules) {
  const Rect plot{0, 0, 400, 300}, flat{0, 0, 400, 80};
  auto spot = [](int x, int y) { return BalloonSpot{x, y, 60, 30, 5}; };
  const std::vector<PlaceCase> cases = {
      {"room above", plot, spot(200, 200), {}, {170, 155, 230, 185}},
      {"stacked on a neighbour, 5 px apart", plot, spot(200, 200), {{170, 155, 230, 185}}, {170, 120, 230, 150}},
      {"past a shorter neighbour that ends above its lower edge, 5 px apart", plot, spot(200, 200),
       {{170, 155, 230, 180}}, {170, 120, 230, 150}},
      {"two pixels below a neighbour, their borders would meet: stacked above it", plot,
       BalloonSpot{200, 200, 60, 30, 5, 1}, {{170, 123, 230, 153}}, {170, 88, 230, 118}},
      {"near the top it hangs below", plot, spot(200, 30), {}, {170, 45, 230, 75}},
      {"below the anchor it stacks downwards", plot, spot(200, 30), {{170, 45, 230, 75}}, {170, 80, 230, 110}},
      {"near the left edge", plot, spot(10, 200), {}, {0, 155, 60, 185}},
      {"near the right edge", plot, spot(395, 200), {}, {340, 155, 400, 185}},
      {"in the top right corner", plot, spot(395, 20), {}, {340, 35, 400, 65}},
      {"an anchor beside the plot keeps its place", plot, spot(-20, 200), {}, {-50, 155, 10, 185}},
      {"on the left edge (the axis minimum)", plot, spot(0, 200), {}, {0, 155, 60, 185}},
      {"on the right edge (the axis maximum)", plot, spot(400, 200), {}, {340, 155, 400, 185}},
      {"one pixel beside the right edge", plot, spot(401, 200), {}, {371, 155, 431, 185}},
      {"kept clear of a label at the top", plot, spot(200, 60), {{180, 0, 240, 20}}, {170, 75, 230, 105}},
      {"no room above or below: down from the top", flat, spot(200, 40), {}, {170, 0, 230, 30}},
      {"no free place: inside over the others", flat, spot(200, 40), {{0, 0, 400, 80}}, {170, 0, 230, 30}},
      {"taller than the plot: from its top", {0, 0, 400, 20}, spot(200, 10), {}, {170, 0, 230, 30}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chart::PlaceBalloon(c.spot, c.placed, c.plot), c.want);
  }
}

// Stations all close to the top of the plot and close together, as a band
// scan zoomed to its strongest station shows them: every balloon lies inside
// the plot and none covers another.
TEST(BalloonPlaceTest, CrowdedStationsStayInsideAndApart) {
  const Rect plot{40, 10, 1040, 410};
  std::vector<Rect> placed;
  for (int i = 0; i < 12; ++i) {
    const int x = i < 6 ? 45 + 25 * i : 1035 - 25 * (i - 6);  // crowded at both edges
    const BalloonSpot spot{x, 12 + 7 * (i % 3), 70, 44, 5};
    const Rect box = chart::PlaceBalloon(spot, placed, plot);
    EXPECT_TRUE(RectInside(box, plot)) << "balloon " << i;
    for (size_t k = 0; k < placed.size(); ++k) EXPECT_FALSE(box.intersects(placed[k])) << i << " and " << k;
    placed.push_back(box);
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
      {"top corner", 400, 10, {339, 25, 399, 55}},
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
