/*
 * Tests PlanFlow, which lays controls of given sizes left to right in rows of a given width and
 * spacing, wraps a control that does not fit, centres each control in its row's height, and keeps
 * the given number of last controls together at the right edge.
 */
#include <gtest/gtest.h>

#include <QRect>
#include <QSize>
#include <vector>

#include "ui/controls/flow_layout.h"

namespace zk::ui {
namespace {

// Rows of controls 20 px high (one 30 px) with 5 px between them.
TEST(FlowLayoutTest, PlansRowsThatWrapWithTheTrailingBlockAtTheRight) {
  // The 30 px control makes the first row 30 high, so the 20 px ones sit at y = 5; at width 300
  // the third wraps to y = 30 + 5 = 35, and the 90 px block (50 + 5 + 40) ends at 300, starting at
  // 205.
  const std::vector<QSize> sizes{{100, 20}, {80, 30}, {120, 20}, {50, 20}, {40, 20}};
  const struct {
    const char* name;
    int width;
    size_t trailing;
    std::vector<QRect> places;
    int height;
  } cases[] = {
      {"one row, the last two at the right edge",
       500,
       2,
       {{0, 5, 100, 20}, {105, 0, 80, 30}, {190, 5, 120, 20}, {405, 5, 50, 20}, {460, 5, 40, 20}},
       30},
      {"the third wraps; the block fits beside it",
       300,
       2,
       {{0, 5, 100, 20}, {105, 0, 80, 30}, {0, 35, 120, 20}, {205, 35, 50, 20}, {260, 35, 40, 20}},
       55},
      {"the block does not fit beside: a row of its own",
       210,
       2,
       {{0, 5, 100, 20}, {105, 0, 80, 30}, {0, 35, 120, 20}, {115, 60, 50, 20}, {170, 60, 40, 20}},
       80},
      {"no trailing block: all left",
       200,
       0,
       {{0, 5, 100, 20}, {105, 0, 80, 30}, {0, 35, 120, 20}, {125, 35, 50, 20}, {0, 60, 40, 20}},
       80},
      {"narrower than an item: one item a row",
       90,
       0,
       {{0, 0, 100, 20}, {0, 25, 80, 30}, {0, 60, 120, 20}, {0, 85, 50, 20}, {0, 110, 40, 20}},
       130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TFlowPlan p = PlanFlow(sizes, c.trailing, c.width, 5);
    EXPECT_EQ(p.places, c.places);
    EXPECT_EQ(p.height, c.height);
  }
  // A hidden control (no size) takes no room, not even the spacing.
  const TFlowPlan hidden = PlanFlow({{100, 20}, {0, 0}, {50, 20}}, 0, 500, 5);
  // The empty control adds no spacing, so the third starts at 100 + 5 = 105, not 110.
  EXPECT_EQ(hidden.places[2], QRect(105, 0, 50, 20));
  EXPECT_EQ(PlanFlow({}, 0, 300, 5).height, 0);
}

}  // namespace
}  // namespace zk::ui
