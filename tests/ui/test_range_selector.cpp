// The range selector: value-to-pixel geometry, the setters' rules and
// change notifications, the hit test, mouse drags of the thumbs and the
// block, double-click switches and the label placement.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "controls_fixture.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/controls/range_selector.h"

namespace {

using namespace zk::ui;
using zk::test::SendMouse;

class RangeSelector : public ::testing::Test {
 protected:
  void SetUp() override { zk::test::qtApp(); }
};

// Wraps a selector and counts its OnChange calls. The default 378×48 size matches the geometry the
// tests work out by hand.
struct Counted {
  TRangeSelector r;
  int changes = 0;
  explicit Counted(int width = 378, int height = 48) {
    r.resize(width, height);
    r.OnChange = [this](TRangeSelector*) { ++changes; };
  }
};

// Integer midpoint, so odd spans round down.
QPoint Centre(const RangeRect& rr) { return {(rr.left + rr.right) / 2, (rr.top + rr.bottom) / 2}; }

// A whole drag in three events. The move carries no event button but keeps LeftButton in the
// held-buttons state, as a real drag does.
void Drag(QWidget* w, QPoint from, QPoint to) {
  SendMouse(w, QEvent::MouseButtonPress, from);
  SendMouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

TEST_F(RangeSelector, DefaultsAndGeometry) {
  TRangeSelector r;
  EXPECT_EQ(r.Min(), 0);
  EXPECT_EQ(r.Max(), 100);
  EXPECT_EQ(r.SelStart(), 20);
  EXPECT_EQ(r.SelEnd(), 80);
  EXPECT_EQ(r.SelLength(), 60);
  EXPECT_FALSE(r.StartOn());
  EXPECT_TRUE(r.EndOn());
  EXPECT_TRUE(r.ShowLabels());
  EXPECT_EQ(r.LabelStartON(), QStringLiteral("ON"));
  EXPECT_EQ(r.LabelEndOFF(), QStringLiteral("OFF"));
  EXPECT_EQ(r.State(), rssNormal);

  // The arguments are widget size, thumb size, Min, Max, SelStart and SelEnd.
  const RangeGeometry g = RangeSelectorGeometry(QSize(378, 48), kRangeThumbSize, 0, 100, 20, 80);
  // The track is inset by half a thumb on each side: 12/2 = 6 to 378 − 6 = 372, which leaves 366
  // px for the range.
  EXPECT_EQ(g.track, (RangeRect{6, 22, 372, 26}));
  EXPECT_EQ(g.thumb1.left, 73);  // 6 + 366 * 0.2 - 6 = 73.2
  EXPECT_EQ(g.thumb1, (RangeRect{73, 0, 85, 20}));
  // Thumb 2 hangs below the track, rows 28..48, while thumb 1 sits above it, rows 0..20.
  EXPECT_EQ(g.thumb2, (RangeRect{293, 28, 305, 48}));  // 6 + 366 * 0.8 - 6 = 292.8
  // The selection band runs between the two thumb centres: 73 + 6 = 79 and 293 + 6 = 299.
  EXPECT_EQ(g.sel, (RangeRect{79, 22, 299, 26}));
  EXPECT_DOUBLE_EQ(RangeValueToPixel(100, 0, 100, 378, 12), 372);
}

TEST_F(RangeSelector, UnmappableRangesPinToTheTrackStart) {
  // A range with Max equal to Min, or a widget no wider than the thumb, cannot be mapped. Such a
  // value is pinned to the half-thumb offset of 6, and any pixel delta gives 0.
  EXPECT_DOUBLE_EQ(RangeValueToPixel(5, 5, 5, 378, 12), 6);
  EXPECT_DOUBLE_EQ(RangeValueToPixel(50, 0, 100, 10, 12), 6);
  EXPECT_DOUBLE_EQ(RangeValueToPixel(50, 0, 100, 12, 12), 6);
  EXPECT_EQ(RangePixelToDelta(30, 5, 5, 378, 12), 0);
  EXPECT_EQ(RangePixelToDelta(30, 0, 100, 10, 12), 0);

  for (QSize size : {QSize(378, 48), QSize(10, 48)}) {
    Counted c(size.width(), size.height());
    if (size.width() == 378) {
      // Setting Max to 0 with Min at 0 leaves an empty range.
      c.r.SetMax(0);  // Max = Min
      c.r.SetSelEnd(0);
      c.r.SetSelStart(0);
      // SetSelEnd(0) pulls SelStart down with it, so the later SetSelStart(0) changes nothing and
      // does not notify.
      EXPECT_EQ(c.changes, 2) << "SelStart came along with SelEnd";
    }
    const RangeGeometry g = c.r.Geometry();
    // The value is pinned to pixel 6, minus half the 12 px thumb, which gives 0.
    EXPECT_EQ(g.thumb1.left, 0);
    EXPECT_EQ(g.thumb2.left, 0);
    const double start = c.r.SelStart(), end = c.r.SelEnd();
    c.changes = 0;
    Drag(&c.r, Centre(g.thumb1), Centre(g.thumb1) + QPoint(40, 0));
    Drag(&c.r, Centre(g.thumb2), Centre(g.thumb2) + QPoint(-40, 0));
    EXPECT_EQ(c.r.SelStart(), start);
    EXPECT_EQ(c.r.SelEnd(), end);
    EXPECT_EQ(c.changes, 0) << "drags are ignored";
    // Painting the degenerate geometry must also run without trouble.
    c.r.grab();
  }
}

TEST_F(RangeSelector, SettersDragTheOtherEndAndIgnoreOutOfRange) {
  Counted c;
  // Moving the start past the end drags the end along, and this still counts as one notification.
  c.r.SetSelStart(90);
  EXPECT_EQ(c.r.SelStart(), 90);
  EXPECT_EQ(c.r.SelEnd(), 90);
  EXPECT_EQ(c.changes, 1);
  c.r.SetSelEnd(10);
  EXPECT_EQ(c.r.SelStart(), 10);
  EXPECT_EQ(c.r.SelEnd(), 10);
  EXPECT_EQ(c.changes, 2);
  // −1 and 100.5 lie outside 0..100, and 10 equals the current value.
  for (double v : {-1.0, 100.5, 10.0}) {
    c.r.SetSelStart(v);
    c.r.SetSelEnd(v);
  }
  EXPECT_EQ(c.changes, 2) << "out of range and unchanged values fire nothing";
  c.r.SetStartOn(true);
  c.r.SetStartOn(true);
  c.r.SetEndOn(false);
  c.r.SetMin(-10);
  // Three notifications: StartOn, EndOn and Min. The repeated SetStartOn(true) adds none.
  EXPECT_EQ(c.changes, 5);
  c.r.SetLabelStartON(QStringLiteral("first point"));
  c.r.SetShowLabels(false);
  EXPECT_EQ(c.changes, 5) << "labels repaint only";
}

TEST_F(RangeSelector, HitTestStates) {
  const RangeGeometry g = RangeSelectorGeometry(QSize(378, 48), kRangeThumbSize, 0, 100, 20, 80);
  // With the enabled flag false, even a point over thumb 1 gives rssDisabled.
  EXPECT_EQ(RangeHitTest(g, QPoint(79, 10), false, false), rssDisabled);
  EXPECT_EQ(RangeHitTest(g, QPoint(79, 10), true, false), rssThumb1Hover);
  // (85, 20) is thumb 1's bottom-right corner.
  EXPECT_EQ(RangeHitTest(g, QPoint(85, 20), true, true), rssThumb1Down) << "edges are inside";
  EXPECT_EQ(RangeHitTest(g, QPoint(299, 40), true, false), rssThumb2Hover);
  EXPECT_EQ(RangeHitTest(g, QPoint(299, 40), true, true), rssThumb2Down);
  EXPECT_EQ(RangeHitTest(g, QPoint(150, 24), true, false), rssBlockHover);
  EXPECT_EQ(RangeHitTest(g, QPoint(150, 24), true, true), rssBlockDown);
  // (20, 24) is on the track but left of the selection band.
  EXPECT_EQ(RangeHitTest(g, QPoint(20, 24), true, false), rssNormal);
  EXPECT_EQ(RangeHitTest(g, QPoint(150, 10), true, true), rssNormal);
}

TEST_F(RangeSelector, DraggingThumbsAndBlock) {
  Counted c;
  // 366 px of track for 100: 36.6 px is 10.
  const RangeGeometry g = c.r.Geometry();
  SendMouse(&c.r, QEvent::MouseButtonPress, Centre(g.thumb1));
  EXPECT_EQ(c.r.State(), rssThumb1Down);
  // 61 px × 100/366 ≈ 16.67 units, so SelStart becomes about 36.67. The 3 px vertical offset plays
  // no part.
  SendMouse(&c.r, QEvent::MouseMove, Centre(g.thumb1) + QPoint(61, 3), Qt::NoButton, Qt::LeftButton);
  EXPECT_NEAR(c.r.SelStart(), 20 + 61 * 100.0 / 366, 1e-9);
  // This move would put the start below Min. The whole step is rejected instead of being clamped
  // to Min.
  SendMouse(&c.r, QEvent::MouseMove, Centre(g.thumb1) - QPoint(1000, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_NEAR(c.r.SelStart(), 20 + 61 * 100.0 / 366, 1e-9) << "a step below Min is dropped";
  SendMouse(&c.r, QEvent::MouseButtonRelease, Centre(g.thumb1), Qt::LeftButton, Qt::NoButton);
  EXPECT_NE(c.r.State(), rssThumb1Down);

  c.r.SetSelStart(20);
  c.r.SetSelEnd(80);
  // −183 px is half the 366 px track, or 50 units, so the end goes from 80 to 30.
  Drag(&c.r, Centre(c.r.Geometry().thumb2), Centre(c.r.Geometry().thumb2) + QPoint(-366 / 2, 0));
  EXPECT_NEAR(c.r.SelEnd(), 30, 1e-9);

  // The block moves whole, and not at all when either end would leave the range.
  c.r.SetSelEnd(80);
  c.changes = 0;
  QPoint at = Centre(c.r.Geometry().sel);
  SendMouse(&c.r, QEvent::MouseButtonPress, at);
  EXPECT_EQ(c.r.State(), rssBlockDown);
  // Both ends shift by the same ≈16.67 units, so the end reaches about 96.67.
  SendMouse(&c.r, QEvent::MouseMove, at + QPoint(61, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_NEAR(c.r.SelLength(), 60, 1e-9);
  EXPECT_NEAR(c.r.SelEnd(), 80 + 61 * 100.0 / 366, 1e-9);
  EXPECT_EQ(c.changes, 1);
  const double start = c.r.SelStart(), end = c.r.SelEnd();
  // Another 200 px would push the end past 100, so neither end moves.
  SendMouse(&c.r, QEvent::MouseMove, at + QPoint(61 + 200, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(c.r.SelStart(), start);
  EXPECT_EQ(c.r.SelEnd(), end) << "against the end the block stops whole";
  SendMouse(&c.r, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  // Releasing after a block drag does not notify.
  EXPECT_EQ(c.changes, 1);
}

TEST_F(RangeSelector, DoubleClickTogglesTheSwitchOnceAndStartsNoDrag) {
  Counted c;
  const QPoint t1 = Centre(c.r.Geometry().thumb1);
  // A hover first, so the press lands on a thumb that is already known to be under the mouse.
  SendMouse(&c.r, QEvent::MouseMove, t1, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(c.r.State(), rssThumb1Hover);
  SendMouse(&c.r, QEvent::MouseButtonPress, t1);
  SendMouse(&c.r, QEvent::MouseButtonRelease, t1, Qt::LeftButton, Qt::NoButton);
  SendMouse(&c.r, QEvent::MouseButtonDblClick, t1);
  EXPECT_TRUE(c.r.StartOn());
  EXPECT_EQ(c.changes, 1);
  // After the double click the held button must not drag the thumb.
  SendMouse(&c.r, QEvent::MouseMove, t1 + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(c.r.SelStart(), 20) << "the press of the double click does not drag";
  SendMouse(&c.r, QEvent::MouseButtonRelease, t1 + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);

  const QPoint t2 = Centre(c.r.Geometry().thumb2);
  SendMouse(&c.r, QEvent::MouseMove, t2, Qt::NoButton, Qt::NoButton);
  SendMouse(&c.r, QEvent::MouseButtonPress, t2);
  SendMouse(&c.r, QEvent::MouseButtonRelease, t2, Qt::LeftButton, Qt::NoButton);
  SendMouse(&c.r, QEvent::MouseButtonDblClick, t2);
  SendMouse(&c.r, QEvent::MouseButtonRelease, t2, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(c.r.EndOn());
  EXPECT_EQ(c.changes, 2);
  // The next ordinary press drags again.
  Drag(&c.r, t2, t2 + QPoint(-366 / 10, 0));
  EXPECT_NEAR(c.r.SelEnd(), 80 - 36 * 100.0 / 366, 1e-9);

  // (2, 24) lies left of the track's start and away from both thumbs.
  SendMouse(&c.r, QEvent::MouseMove, QPoint(2, 24), Qt::NoButton, Qt::NoButton);
  SendMouse(&c.r, QEvent::MouseButtonDblClick, QPoint(2, 24));
  // The count of 3 is the two switch toggles plus the drag just above.
  EXPECT_EQ(c.changes, 3) << "a double click elsewhere toggles nothing";
}

TEST_F(RangeSelector, LabelsBesideTheirThumbs) {
  // The arguments are the thumb rectangle, the label width and the widget width. With room, the
  // label starts 4 px right of the thumb: 112 + 4 = 116.
  EXPECT_EQ(RangeLabelLeft(RangeRect{100, 0, 112, 20}, 30, 378), 116);
  // 352 + 4 + 30 would pass 378, so the label goes 4 px left of the thumb instead.
  EXPECT_EQ(RangeLabelLeft(RangeRect{340, 0, 352, 20}, 30, 378), 340 - 30 - 4);
  Counted c;
  // This puts thumb 2 at the far right, at 372 − 6 = 366.
  c.r.SetSelEnd(100);
  const QRect end = c.r.EndLabelRect();
  // QRect right() and bottom() are inclusive, hence the +1 to compare against exclusive RangeRect
  // edges.
  EXPECT_EQ(end.right() + 1, c.r.Geometry().thumb2.left - 4) << "no room on the right: drawn to the left";
  EXPECT_EQ(end.bottom() + 1, c.r.Geometry().thumb2.bottom);
  const QRect start = c.r.StartLabelRect();
  EXPECT_EQ(start.left(), c.r.Geometry().thumb1.right + 4);
  EXPECT_EQ(start.top(), 0);
  c.r.SetShowLabels(false);
  // With labels hidden the label rectangle is null.
  EXPECT_TRUE(c.r.StartLabelRect().isNull());
}

TEST_F(RangeSelector, DisabledState) {
  Counted c;
  c.r.setEnabled(false);
  EXPECT_EQ(c.r.State(), rssDisabled);
  // Mouse movement does not bring hover back while disabled.
  SendMouse(&c.r, QEvent::MouseMove, Centre(c.r.Geometry().thumb1), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(c.r.State(), rssDisabled);
  c.r.setEnabled(true);
  // Re-enabling returns to rssNormal, even though the mouse last moved over thumb 1.
  EXPECT_EQ(c.r.State(), rssNormal);
}

TEST_F(RangeSelector, Snapshots) {
  struct Shot {
    const char* name;
    TRangeSelectorState want;
  } shots[] = {{"range_selector_normal", rssNormal},
               {"range_selector_hover", rssThumb1Hover},
               {"range_selector_pressed", rssBlockDown},
               {"range_selector_disabled", rssDisabled}};
  // One row per state: 52 px high plus an 8 px gap, with 8 px margins.
  QImage sheet(378 + 16, 4 * (52 + 8) + 8, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  int y = 8;
  for (const Shot& s : shots) {
    TRangeSelector r;
    r.resize(378, 52);
    r.SetMax(100);
    r.SetSelEnd(90);
    r.SetStartOn(true);
    if (s.want == rssThumb1Hover)
      SendMouse(&r, QEvent::MouseMove, Centre(r.Geometry().thumb1), Qt::NoButton, Qt::NoButton);
    // A press with no release keeps the block in its pressed state for the grab.
    if (s.want == rssBlockDown) SendMouse(&r, QEvent::MouseButtonPress, Centre(r.Geometry().sel));
    if (s.want == rssDisabled) r.setEnabled(false);
    EXPECT_EQ(r.State(), s.want);
    const QImage img = r.grab().toImage();
    EXPECT_FALSE(zk::test::saveSnapshot(img, "controls", s.name).empty());
    p.drawImage(8, y, img);
    // Next row: the 52 px image plus the 8 px gap.
    y += 60;
  }
  p.end();
  EXPECT_FALSE(zk::test::saveSnapshot(sheet, "controls", "range_selector_states").empty());
}

}  // namespace
