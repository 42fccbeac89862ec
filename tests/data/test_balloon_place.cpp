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

}  // namespace
}  // namespace zk
