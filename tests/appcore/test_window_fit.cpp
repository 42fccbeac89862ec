// The main window's place on its screen: a table of screens, frames and
// layouts, each placed client area checked against what the user must be
// able to reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Desktops of several screens: a stored place holds on the screen that
// shows it, with its title bar kept there; a centred one, or one that no
// screen shows any more, goes on the screen the window is on.
TEST(WindowFit, AStoredPlaceHoldsOnTheScreenThatShowsIt) {
  constexpr TWindowFit kWhole = TWindowFit::kWholeFrame, kTitle = TWindowFit::kTitleBar;
  // Side by side: a first screen with a panel below it and a second one to
  // its right; a screen left of the first (at negative x); one above the
  // first and one below it, each narrower.
  constexpr TLayoutRect kFirst{0, 0, 1920, 1050}, kRight{1920, 0, 1280, 1024}, kLeft{-1280, 0, 1280, 1024},
      kAbove{0, -1024, 1280, 1024}, kBelow{0, 1050, 1280, 1024};
  const std::vector<TLayoutRect> sideBySide{kFirst, kRight}, leftOfFirst{kLeft, kFirst},
      stacked{kAbove, kFirst, kBelow};
  const struct Case {
    const char* what;
    std::vector<TLayoutRect> screens;
    TLayoutRect current;  // the screen the window is on when the layout is applied
    TMainPlacement wanted;
    TLayoutRect want;  // the client area
  } cases[] = {
      {"saved on the right screen", sideBySide, kFirst, At(1930, 100, 1264, 690, kTitle), {1930, 100, 1264, 690}},
      {"saved on the right screen, from there", sideBySide, kRight, At(1930, 100, 1264, 690, kTitle),
       {1930, 100, 1264, 690}},
      {"saved on the first screen, from the right one", sideBySide, kRight, At(300, 200, 1264, 690, kTitle),
       {300, 200, 1264, 690}},
      {"past the right screen's right edge", sideBySide, kFirst, At(2400, 100, 1264, 690, kTitle),
       {1935, 100, 1264, 690}},
      {"across both, mostly on the right", sideBySide, kFirst, At(1800, 100, 1264, 690, kTitle),
       {1921, 100, 1264, 690}},
      {"across both, mostly on the first", sideBySide, kRight, At(1000, 100, 1264, 690, kTitle),
       {655, 100, 1264, 690}},
      {"whole on the right screen", sideBySide, kFirst, At(2000, 600, 1008, 690, kWhole), {2000, 329, 1008, 690}},
      {"on a screen left of the first", leftOfFirst, kFirst, At(-1200, 50, 1008, 690, kTitle),
       {-1200, 50, 1008, 690}},
      {"on the screen above", stacked, kFirst, At(100, -900, 1008, 690, kTitle), {100, -900, 1008, 690}},
      {"on the screen below", stacked, kFirst, At(100, 1200, 1008, 690, kTitle), {100, 1200, 1008, 690}},
      {"title bar over the screen above's lower edge", stacked, kFirst, At(100, 10, 1008, 690, kTitle),
       {100, 20, 1008, 690}},
      {"saved on a screen that is gone", sideBySide, kFirst, At(4000, 100, 1264, 690, kTitle),
       {655, 100, 1264, 690}},
      {"centred on the screen the window is on", sideBySide, kRight, Centred(1264, 690, kTitle),
       {1928, 174, 1264, 690}},
      {"Match Screen on the right screen", sideBySide, kRight, Centred(1008, 690, kWhole), {2056, 174, 1008, 690}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TLayoutRect work = PlacementWorkArea(c.screens, c.current, kOpenbox, c.wanted, kMinimum);
    const TLayoutRect got = PlaceMainWindow(work, kOpenbox, c.wanted, kMinimum);
    EXPECT_EQ(Text(got), Text(c.want));
    // The title bar lies on the screen the place was kept on.
    EXPECT_GE(got.x - kOpenbox.left, work.x);
    EXPECT_GE(got.y - kOpenbox.top, work.y);
    EXPECT_LE(got.y, work.y + work.height);
  }
}

// A placement made again once the window shows another frame than the one
// it counted with, as long as the window is where it was put; a window the
// user (or the window manager) moved, sized or maximized since keeps its
// place.
TEST(WindowFit, APlacementIsMadeAgainOnlyOverTheWindowItPlaced) {
  constexpr TFrameMargins kMaximized{0, 19, 0, 0}, kBare{1, 1, 1, 1};
  constexpr TLayoutRect kPlaced{168, 162, 1264, 690};
  const struct Case {
    const char* what;
    TFrameMargins countedWith;
    TLayoutRect now;
    TFrameMargins frameNow;
    bool maximized;
    TPlacementNext want;
  } cases[] = {
      {"as placed", kOpenbox, kPlaced, kOpenbox, false, TPlacementNext::kHold},
      {"framed for the first time", {}, kPlaced, kOpenbox, false, TPlacementNext::kPlaceAgain},
      {"not framed yet", {}, kPlaced, {}, false, TPlacementNext::kHold},
      {"restored from maximized", kMaximized, kPlaced, kOpenbox, false, TPlacementNext::kPlaceAgain},
      {"moved by the user", kOpenbox, {48, 222, 1264, 690}, kOpenbox, false, TPlacementNext::kDone},
      {"moved by the user, then its title bar taken away", kOpenbox, {108, 262, 1264, 690}, kBare, false,
       TPlacementNext::kDone},
      {"sized by the user", kOpenbox, {168, 162, 1100, 690}, kOpenbox, false, TPlacementNext::kDone},
      {"maximized", kOpenbox, {0, 19, 1600, 981}, kMaximized, true, TPlacementNext::kDone},
      {"maximized where it was", kOpenbox, kPlaced, kOpenbox, true, TPlacementNext::kDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AfterPlacement(kPlaced, c.countedWith, c.now, c.frameNow, c.maximized), c.want);
  }
}

}  // namespace
}  // namespace zk
