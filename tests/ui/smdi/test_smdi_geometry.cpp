// Caption layout, hit codes and the snapping rule of framed child windows.
#include <gtest/gtest.h>

#include <string>

#include "ui/smdi/smdi_geometry.h"

namespace zk::ui {
namespace {

// An empty rectangle prints as "-", so an absent button matches the default QRect() whatever its
// position.
std::string str(const QRect& r) {
  if (r.isEmpty()) return "-";
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

TEST(SMDIGeometry, CaptionAndClientOfASingleBorderWindow) {
  const TSMDIStyle s;
  // The default style has a one-pixel frame and a 17-pixel caption. The client area starts below
  // the caption at y 18 and stops above the bottom border (18 + 81 = 99).
  EXPECT_EQ(str(CaptionRect(QSize(200, 100), s)), "1,1 198x17");
  EXPECT_EQ(str(ClientRect(QSize(200, 100), s)), "1,18 198x81");
  TSMDIStyle thick;
  thick.frame = 4;
  // A thicker frame moves the caption inward by the frame width on each side.
  EXPECT_EQ(str(CaptionRect(QSize(200, 100), thick)), "4,4 192x17");
  EXPECT_EQ(MinimumTrackSize(), QSize(130, 24));
}

// Every combination of the three style buttons and the three header icons:
// each button's square, caption 1,1 198x17 (right edge 199).
TEST(SMDIGeometry, ButtonSquaresForEveryStyleAndIconCombination) {
  // Every combination is measured against the default caption, 1,1 198x17.
  const QRect cap = CaptionRect(QSize(200, 100), TSMDIStyle{});
  for (int styleBits = 0; styleBits < 8; ++styleBits)
    for (int icons = 0; icons < 8; ++icons) {
      TSMDIStyle st;
      st.sysMenu = styleBits & 1;
      st.maxBox = styleBits & 2;
      st.minBox = styleBits & 4;
      TButtonTypeSet set;
      if (icons & 1) set.insert(btntClose);
      if (icons & 2) set.insert(btntLock);
      if (icons & 4) set.insert(btntMore);
      // The expected slots, counted by hand from each edge.
      const int sys = st.sysMenu ? 1 : 0;
      // Left slots count from the left edge, with the system menu first and "more" after it. Right
      // slots count from the right edge: close, then lock, then maximise, then minimise. An absent
      // button leaves no slot.
      const int more = (icons & 4) ? sys + 1 : 0;
      const int close = (icons & 1) ? 1 : 0;
      const int lock = (icons & 2) ? close + 1 : 0;
      const int max = st.maxBox ? lock + 1 : 0;
      const int min = st.minBox ? max + 1 : 0;
      const auto left = [&](int slot) { return slot ? QRect(1 + 16 * (slot - 1), 1, 16, 17) : QRect(); };
      // Slot n on the right starts at 199 − 16n, so slot 1 is at 183 and slot 2 at 167, matching
      // the default icons below.
      const auto right = [&](int slot) { return slot ? QRect(199 - 16 * slot, 1, 16, 17) : QRect(); };
      const std::string what = "style " + std::to_string(styleBits) + " icons " + std::to_string(icons);
      EXPECT_EQ(str(ButtonRect(btntSysMenu, cap, st, set)), str(left(sys))) << what;
      EXPECT_EQ(str(ButtonRect(btntMore, cap, st, set)), str(left(more))) << what;
      EXPECT_EQ(str(ButtonRect(btntClose, cap, st, set)), str(right(close))) << what;
      EXPECT_EQ(str(ButtonRect(btntLock, cap, st, set)), str(right(lock))) << what;
      EXPECT_EQ(str(ButtonRect(btntMax, cap, st, set)), str(right(max))) << what;
      EXPECT_EQ(str(ButtonRect(btntMin, cap, st, set)), str(right(min))) << what;
    }
  // The mini windows' own style: close at the right edge, lock left of it, more at the left.
  EXPECT_EQ(str(ButtonRect(btntClose, cap, {}, kDefaultHeaderIcons)), "183,1 16x17");
  EXPECT_EQ(str(ButtonRect(btntLock, cap, {}, kDefaultHeaderIcons)), "167,1 16x17");
  EXPECT_EQ(str(ButtonRect(btntMore, cap, {}, kDefaultHeaderIcons)), "1,1 16x17");
}

TEST(SMDIGeometry, HitCodes) {
  TSMDIStyle all;
  all.sysMenu = all.maxBox = all.minBox = true;
  const QSize w(200, 100);
  struct Case {
    QPoint p;
    bool allowSize;
    int expected;
  };
  // Buttons follow the 16-pixel slots: system menu 1–16, more 17–32, close 183–198, lock 167–182,
  // maximise 151–166, minimise 135–150. The size grip covers x ≥ 190 and y ≥ 90, so 189,95 and
  // 195,89 fall in the client area. With sizing off, the corner pixel is plain border. x = 200 is
  // outside the 200-wide window.
  const Case cases[] = {
      {{8, 8}, true, htSysMenu},        {{20, 8}, true, htMore},          {{100, 8}, true, htCaption},
      {{190, 8}, true, htClose},        {{175, 8}, true, htLock},         {{160, 8}, true, htMaxButton},
      {{140, 8}, true, htMinButton},    {{100, 50}, true, htClient},      {{0, 50}, true, htBorder},
      {{199, 99}, true, htBottomRight}, {{190, 90}, true, htBottomRight}, {{189, 95}, true, htClient},
      {{195, 89}, true, htClient},      {{199, 99}, false, htBorder},     {{195, 95}, false, htClient},
      {{200, 50}, true, htNowhere},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HitTest(c.p, w, all, kDefaultHeaderIcons, c.allowSize), c.expected)
        << c.p.x() << "," << c.p.y() << " size " << c.allowSize;
  EXPECT_EQ(ButtonOfHitCode(htLock), btntLock);
  // Hit codes without a button, such as the caption, map to an empty optional.
  EXPECT_FALSE(ButtonOfHitCode(htCaption).has_value());
}

TEST(SMDIGeometry, SnapAndClamp) {
  const QRect area(0, 0, 800, 600);
  const QRect sib(100, 100, 200, 150);  // right edge 300, bottom 250
  struct Case {
    const char* what;
    QRect proposed;
    QRect expected;
  };
  const QSize sz(120, 80);
  // A window overlapping a sibling's right or lower side by less than 10 pixels is pushed 3 pixels
  // past that side (300 to 303, 250 to 253). An overlap of 10 or more is kept. Edges within 10
  // pixels of the area snap onto it, and anything past an edge is clamped. A window wider than the
  // area keeps its right edge at 800, so x becomes 800 − 900 = −100.
  const Case cases[] = {
      {"into the sibling's right side by 6", {294, 120, 120, 80}, {303, 120, 120, 80}},
      {"into it by 9", {291, 120, 120, 80}, {303, 120, 120, 80}},
      {"by 10: overlap stays", {290, 120, 120, 80}, {290, 120, 120, 80}},
      {"into its lower side by 4", {150, 246, 120, 80}, {150, 253, 120, 80}},
      {"touching, not overlapping", {300, 120, 120, 80}, {300, 120, 120, 80}},
      {"from its left side: no snap", {-15 + 100, 300, 120, 80}, {85, 300, 120, 80}},
      {"past the right edge", {750, 300, 120, 80}, {680, 300, 120, 80}},
      {"past the bottom", {400, 590, 120, 80}, {400, 520, 120, 80}},
      {"past the left and top", {-40, -5, 120, 80}, {0, 0, 120, 80}},
      {"near the left edge", {7, 300, 120, 80}, {0, 300, 120, 80}},
      {"near the top edge", {400, 9, 120, 80}, {400, 0, 120, 80}},
      {"10 from the left edge", {10, 300, 120, 80}, {10, 300, 120, 80}},
      {"larger than the area", {50, 50, 900, 80}, {-100, 50, 900, 80}},
  };
  // The size argument is the window's size before the change. Passing the proposed size makes
  // every table case a move, not a resize.
  for (const auto& c : cases)
    EXPECT_EQ(
        str(SnapAndClamp(c.proposed, c.proposed.size() == QSize(900, 80) ? QSize(900, 80) : sz, {sib}, area)),
        str(c.expected))
        << c.what;
  // A resize near the left edge is not pulled onto it.
  EXPECT_EQ(str(SnapAndClamp({5, 300, 150, 90}, sz, {}, area)), "5,300 150x90");
  // The first qualifying sibling decides; hidden ones are never passed in.
  const QRect second(310, 100, 100, 100);
  // 303 comes from sib's right edge plus 3, even though the result still overlaps the second
  // rectangle.
  EXPECT_EQ(str(SnapAndClamp({295, 120, 120, 80}, sz, {sib, second}, area)), "303,120 120x80");
}

}  // namespace
}  // namespace zk::ui
