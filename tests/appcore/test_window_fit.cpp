// The main window's place on its screen: a table of screens, frames and
// layouts, each placed client area checked against what the user must be
// able to reach.
#include <gtest/gtest.h>

#include <string>

#include "app/core/window_fit.h"

namespace zk {
namespace {

// The frame openbox draws; the program's own minimum client area.
constexpr TFrameMargins kOpenbox{1, 20, 1, 5};
constexpr TLayoutSize kMinimum{1008, 690};

std::string Text(const TLayoutRect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
         std::to_string(r.y);
}

TMainPlacement Centred(int w, int h, TWindowFit fit) { return {{-1, -1, w, h}, true, true, fit}; }
TMainPlacement At(int x, int y, int w, int h, TWindowFit fit) { return {{x, y, w, h}, false, false, fit}; }

TEST(WindowFit, EachScreenShowsTheFrameOrItsTitleBarAsTheFitAsks) {
  constexpr TWindowFit kWhole = TWindowFit::kWholeFrame, kTitle = TWindowFit::kTitleBar;
  const struct Case {
    const char* what;
    TLayoutRect work;
    TFrameMargins frame;
    TMainPlacement wanted;
    TLayoutRect want;  // the client area
  } cases[] = {
      // A first start (the default layout, 1264 x 690 centred) and Match Screen
      // open whole: the size gives way, the minimum height too.
      {"first start at 1024x700", {0, 0, 1024, 700}, kOpenbox, Centred(1264, 690, kWhole), {1, 20, 1022, 675}},
      {"first start at 1280x1024", {0, 0, 1280, 1024}, kOpenbox, Centred(1264, 690, kWhole), {8, 174, 1264, 690}},
      {"first start below a panel", {0, 30, 1024, 670}, kOpenbox, Centred(1264, 690, kWhole), {1, 50, 1022, 645}},
      {"first start on a second screen", {1920, 0, 1024, 700}, kOpenbox, Centred(1264, 690, kWhole),
       {1921, 20, 1022, 675}},
      {"first start before the frame is known", {0, 0, 1024, 700}, {}, Centred(1264, 690, kWhole),
       {0, 5, 1024, 690}},
      {"Match Screen's 1024 x 768 at 1024x700", {0, 0, 1024, 700}, kOpenbox, Centred(1008, 690, kWhole),
       {8, 20, 1008, 675}},
      {"Match Screen's 1600 x 1024 at 1600x1000", {0, 0, 1600, 1000}, kOpenbox, Centred(1584, 946, kWhole),
       {8, 34, 1584, 946}},
      {"a whole fit at a stored place off the screen", {0, 0, 1600, 1000}, kOpenbox,
       At(1000, 900, 1008, 690, kWhole), {591, 305, 1008, 690}},
      // Other layouts keep their size and the title bar.
      {"1360 x 768 at 1024x700", {0, 0, 1024, 700}, kOpenbox, Centred(1344, 690, kTitle), {1, 20, 1344, 690}},
      {"1920 x 1080 at 1600x1000", {0, 0, 1600, 1000}, kOpenbox, Centred(1904, 1002, kTitle), {1, 20, 1904, 1002}},
      {"1280 x 768 at 1600x1000", {0, 0, 1600, 1000}, kOpenbox, Centred(1264, 690, kTitle), {168, 162, 1264, 690}},
      {"stored with the title bar above the screen", {0, 0, 1024, 700}, kOpenbox, At(1, 0, 1022, 675, kTitle),
       {1, 20, 1022, 675}},
      {"stored off the right edge", {0, 0, 1280, 1024}, kOpenbox, At(300, 300, 1264, 690, kTitle),
       {15, 300, 1264, 690}},
      {"stored low: may run off the bottom", {0, 0, 1280, 1024}, kOpenbox, At(8, 600, 1264, 690, kTitle),
       {8, 600, 1264, 690}},
      {"stored below the screen", {0, 0, 1024, 700}, kOpenbox, At(1, 900, 1022, 675, kTitle), {1, 700, 1022, 675}},
      {"smaller than the minimum", {0, 0, 1600, 1000}, kOpenbox, At(100, 100, 500, 300, kTitle),
       {100, 100, 1008, 690}},
      {"the minimum (-1) at 1024x700", {0, 0, 1024, 700}, kOpenbox, Centred(-1, -1, kTitle), {8, 20, 1008, 675}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TLayoutRect got = PlaceMainWindow(c.work, c.frame, c.wanted, kMinimum);
    EXPECT_EQ(Text(got), Text(c.want));
    // The frame's top left corner and its title bar lie in the work area;
    // a whole fit has the frame's lower right corner there too.
    const int left = got.x - c.frame.left, top = got.y - c.frame.top;
    const int right = got.x + got.width + c.frame.right, bottom = got.y + got.height + c.frame.bottom;
    EXPECT_GE(left, c.work.x);
    EXPECT_GE(top, c.work.y);
    EXPECT_LE(got.y, c.work.y + c.work.height);
    if (c.wanted.fit == kWhole) {
      EXPECT_LE(right, c.work.x + c.work.width);
      EXPECT_LE(bottom, c.work.y + c.work.height);
    }
  }
}

TEST(WindowFit, TheMinimumGivesWayOnlyWhereTheScreenCannotHoldIt) {
  const struct Case {
    TLayoutRect work;
    TFrameMargins frame;
    TLayoutSize want;
  } cases[] = {
      {{0, 0, 1600, 1000}, kOpenbox, {1008, 690}},
      {{0, 0, 1024, 768}, kOpenbox, {1008, 690}},
      {{0, 0, 1024, 700}, kOpenbox, {1008, 675}},
      {{0, 0, 1024, 700}, {}, {1008, 690}},
      {{0, 0, 800, 600}, kOpenbox, {798, 575}},
      {{0, 0, 10, 10}, kOpenbox, {8, 1}},  // never below a pixel
  };
  for (const Case& c : cases) {
    const TLayoutSize got = MinimumClientOn(c.work, c.frame, kMinimum);
    EXPECT_EQ(got.width, c.want.width) << c.work.width << "x" << c.work.height;
    EXPECT_EQ(got.height, c.want.height) << c.work.width << "x" << c.work.height;
  }
}

}  // namespace
}  // namespace zk
