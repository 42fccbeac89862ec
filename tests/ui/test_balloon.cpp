// The balloon hint: content arrangement, placement beside its anchor with
// the screen-fit flips, the outline's arrow tip, the hide timer and the
// ways it hides.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "controls_fixture.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/controls/balloon.h"

namespace {

using namespace zk::ui;

class Balloon : public ::testing::Test {
 protected:
  // Builds the shared application object through the support helper before each test, because
  // every test here makes widgets or paints.
  void SetUp() override { zk::test::qtApp(); }
};

// A fixed 1920 by 1080 screen handed to the layout functions, so the placement numbers do not
// depend on the machine's real screen.
const QRect kScreen(0, 0, 1920, 1080);

// Fixed content whose sizes the arrangement numbers below are traced from: a 50x14 title, a 16x16
// icon and two controls of 120x20 and 80x15; the caption flag decides whether the title row takes
// part.
BalloonContent Content(bool caption) {
  BalloonContent c;
  c.hasCaption = caption;
  c.title = QSize(50, 14);
  c.icon = QSize(16, 16);
  c.controls = {QSize(120, 20), QSize(80, 15)};
  return c;
}

TEST_F(Balloon, ArrangementWithATitle) {
  const BalloonProps p;
  // Trace with the default padding 10: the icon sits at one padding, the title 5 past the icon's
  // right edge (5 + 10 + 16 = 31) and centred on the icon's height (10 + 1 = 11), the first
  // control one padding under the title's bottom 25 (35), the second 5 under the first (60).
  const BalloonArrangement above = ArrangeBalloon(Content(true), p, {blnCenter, blnTop});
  EXPECT_TRUE(above.titleShown);
  EXPECT_EQ(above.icon, QPoint(10, 10));
  EXPECT_EQ(above.title, QPoint(5 + 10 + 16, 10 + (16 - 14) / 2));
  ASSERT_EQ(above.controls.size(), 2u);
  EXPECT_EQ(above.controls[0], QPoint(10, 11 + 14 + 10));
  EXPECT_EQ(above.controls[1], QPoint(10, 11 + 14 + 20 + 5 + 10));
  // widest of the title row (50 + 5 + 16) and the controls, plus two paddings
  EXPECT_EQ(above.size, QSize(120 + 20, (25 + 25 + 20) + 15 + 10 + 5));

  // With the arrow on top everything moves down by the arrow height 15, while the overall size
  // stays the same.
  const BalloonArrangement below = ArrangeBalloon(Content(true), p, {blnCenter, blnBottom});
  EXPECT_EQ(below.icon, QPoint(10, 25));
  EXPECT_EQ(below.title.y(), above.title.y() + 15);
  EXPECT_EQ(below.controls[0].y(), above.controls[0].y() + 15);
  EXPECT_EQ(below.size, above.size);

  BalloonContent wideTitle = Content(true);
  wideTitle.title = QSize(300, 14);
  // A title row wider than every control sets the width: 300 + 5 + 16 + two paddings = 341.
  EXPECT_EQ(ArrangeBalloon(wideTitle, p, {blnCenter, blnTop}).size.width(), 300 + 5 + 16 + 20);
}

TEST_F(Balloon, EmptyCaptionHidesTheTitleAndStartsOnePaddingDown) {
  BalloonProps p;
  // A non-default padding of 7 shows that the caption-less start is one padding from each edge,
  // not a fixed number.
  p.padding = 7;
  const BalloonArrangement above = ArrangeBalloon(Content(false), p, {blnCenter, blnTop});
  EXPECT_FALSE(above.titleShown);
  EXPECT_EQ(above.controls[0], QPoint(7, 7));
  EXPECT_EQ(above.size.width(), 120 + 14);
  const BalloonArrangement below = ArrangeBalloon(Content(false), p, {blnCenter, blnBottom});
  EXPECT_EQ(below.controls[0], QPoint(7, 7 + 15));
}

// The arrow's tip, on the screen.
QPoint Tip(const BalloonLayout& l, const BalloonProps& p) {
  // Point 2 of the arrow polygon is taken as its tip; it is in window coordinates, so the window's
  // top-left is added to reach screen coordinates.
  return l.window.topLeft() + BalloonArrow(l.window.size(), p, l.arrowPos).point(2);
}

TEST_F(Balloon, PlacementFlipsToStayOnTheScreen) {
  const BalloonProps p;
  struct Case {
    QPoint anchor;
    TBalloonAlignH h;
    TBalloonAlignV v;
    TBalloonArrowPosHV expect;
    bool extendsRight, below;
  } cases[] = {
      {{900, 500}, blnCenter, blnTop, {blnCenter, blnTop}, false, false},
      {{5, 500}, blnCenter, blnTop, {blnRight, blnTop}, true, false},       // near the left edge
      {{900, 20}, blnCenter, blnTop, {blnCenter, blnBottom}, false, true},  // near the top
      {{1910, 500}, blnRight, blnTop, {blnLeft, blnTop}, false, false},     // near the right edge
      {{900, 1070}, blnCenter, blnBottom, {blnCenter, blnTop}, false, false},
      {{5, 5}, blnLeft, blnMiddle, {blnRight, blnBottom}, true, true},
  };
  // Each case checks both the chosen arrow side and the exact window rectangle it implies, plus
  // the tip landing on the anchor.
  for (const Case& c : cases) {
    const BalloonLayout l = LayoutBalloon(c.anchor, Content(true), p, {c.h, c.v}, kScreen);
    SCOPED_TRACE(testing::Message() << c.anchor.x() << "," << c.anchor.y());
    EXPECT_EQ(l.arrowPos, c.expect);
    // The horizontal offset is 15 either way: extending right puts the window's left 15 pixels
    // left of the anchor, otherwise its right edge (left plus width) lies 15 past the anchor.
    EXPECT_EQ(l.window.left(), c.extendsRight ? c.anchor.x() - 15 : c.anchor.x() + 15 - l.window.width());
    // Below the anchor the window's top is the anchor row; above it the window ends exactly at the
    // anchor row.
    EXPECT_EQ(l.window.top(), c.below ? c.anchor.y() : c.anchor.y() - l.window.height());
    EXPECT_EQ(Tip(l, p), c.anchor) << "the arrow points at the anchor";
    // The tip belongs to the outline; the body's corner opposite the arrow does not.
    const QPainterPath shape = BalloonShape(l.window.size(), p, l.arrowPos);
    const QPoint tip = Tip(l, p) - l.window.topLeft();
    // The probe lies half a pixel toward the body and 1.5 pixels in from the tip, so it tests the
    // arrow's own area and not just the tip point.
    EXPECT_TRUE(
        shape.contains(QPointF(tip.x() + (c.extendsRight ? 0.5 : -0.5), tip.y() + (c.below ? 1.5 : -1.5))));
    EXPECT_FALSE(shape.contains(QPointF(0.2, 0.2)));
  }
}

// A balloon pointing at a field of a small dialog of four rows of fields
// (x 96..266, rows 21 high at y 8, 35, 62 and 89, the dialog at 400, 300 on
// the screen) leaves the other fields free: the top field's balloon goes
// above it as usual, the bottom one's below it, a middle one's beside the
// field where above and below would cover its neighbours; the tip always
// touches or points at the field.
TEST_F(Balloon, ADialogsBalloonLeavesItsOtherFieldsFree) {
  const BalloonProps p;
  const QPoint dialog(400, 300);
  std::vector<QRect> rows;
  // Rows 171 wide span x 96 to 266 inclusive, each 21 high, offset by the dialog's screen
  // position.
  for (int y : {8, 35, 62, 89}) rows.emplace_back(dialog + QPoint(96, y), QSize(171, 21));
  // The button block under the last row; it is what makes a balloon below row 3 unacceptable.
  const QRect buttons(dialog + QPoint(110, 126), QSize(158, 25));
  const struct {
    int row;
    TBalloonArrowPosHV side;
  } cases[] = {
      {0, {blnCenter, blnTop}},  // above, as usual
      {1, {blnRight, blnTop}},   // beside: above and below are taken
      {2, {blnRight, blnTop}},
      {3, {blnRight, blnTop}},  // below would cover the buttons
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // The obstacles are the buttons and every row except the one the balloon points at.
    std::vector<QRect> others{buttons};
    for (int r = 0; r < 4; ++r)
      if (r != c.row) others.push_back(rows[size_t(r)]);
    const QRect field = rows[size_t(c.row)];
    const BalloonLayout l =
        LayoutBalloonClearOf(field, Content(true), p, {blnCenter, blnTop}, kScreen, others);
    EXPECT_EQ(l.arrowPos, c.side);
    for (const QRect& o : others) EXPECT_FALSE(o.intersects(l.window));
    EXPECT_EQ(Tip(l, p), l.anchor);
    // The anchor may sit anywhere within half the field's height, plus one pixel, of the field's
    // vertical centre.
    EXPECT_LE(std::abs(l.anchor.y() - (field.top() + field.height() / 2)), field.height() / 2 + 1);
    // A beside placement may put the anchor at most the arrow disposition past the field's right
    // edge.
    EXPECT_LE(l.anchor.x() - (field.left() + field.width()), p.arrowDisposition);
  }
  // A field narrower than the rows above it (a frequency beside its unit):
  // its balloon goes on past the wider fields, level with it.
  const QRect narrow(dialog + QPoint(96, 62), QSize(90, 21));
  const BalloonLayout past = LayoutBalloonClearOf(narrow, Content(true), p, {blnCenter, blnTop}, kScreen,
                                                  {rows[0], rows[1], rows[3], buttons});
  EXPECT_EQ(past.arrowPos, (TBalloonArrowPosHV{blnRight, blnTop}));
  for (const QRect& o : {rows[0], rows[1], rows[3], buttons}) EXPECT_FALSE(o.intersects(past.window));
  // The anchor clears the widest blocking row, row 1, by the arrow disposition, and stays level
  // with the narrow field's centre.
  EXPECT_EQ(past.anchor, QPoint(rows[1].left() + rows[1].width() + p.arrowDisposition, narrow.center().y()));
  // Nothing free (the whole screen taken): the usual place.
  const BalloonLayout none =
      LayoutBalloonClearOf(rows[1], Content(true), p, {blnCenter, blnTop}, kScreen, {kScreen});
  EXPECT_EQ(none.arrowPos, (TBalloonArrowPosHV{blnCenter, blnTop}));
  // When every placement is blocked the result falls back to the plain anchor of the requested
  // alignment.
  EXPECT_EQ(none.anchor, BalloonAnchor(rows[1], blnCenter, blnTop));
}

TEST_F(Balloon, AnchorPointOfAControl) {
  const QRect r(100, 200, 41, 21);
  // Right and bottom use left plus width and top plus height (141, 221), one past the last pixel,
  // while centre uses half the size rounded down (120, 210).
  EXPECT_EQ(BalloonAnchor(r, blnLeft, blnTop), QPoint(100, 200));
  EXPECT_EQ(BalloonAnchor(r, blnCenter, blnMiddle), QPoint(120, 210));
  EXPECT_EQ(BalloonAnchor(r, blnRight, blnBottom), QPoint(141, 221));
}

TEST_F(Balloon, DefaultsAndIcon) {
  TBalloon b;
  EXPECT_EQ(b.AlignH(), blnCenter);
  EXPECT_EQ(b.AlignV(), blnTop);
  EXPECT_EQ(b.ArrowHeight(), 15);
  EXPECT_EQ(b.Padding(), 10);
  EXPECT_EQ(b.Rounding(), 5);
  EXPECT_TRUE(b.HideNoFocus());
  EXPECT_EQ(b.Duration(), 0);
  EXPECT_TRUE(b.windowFlags().testFlag(Qt::ToolTip));
  EXPECT_TRUE(b.testAttribute(Qt::WA_ShowWithoutActivating));
  ASSERT_TRUE(b.LoadIcon(QStringLiteral("ERROR")));
  const QImage error = b.Icon();
  EXPECT_EQ(error.size(), QSize(16, 16));
  EXPECT_FALSE(b.LoadIcon(QStringLiteral("NO_SUCH_ICON")));
  EXPECT_EQ(b.Icon(), error) << "a failed load keeps the icon";
  // A null image is rejected like an unknown name and leaves the previous icon in place.
  b.LoadIcon(QImage());
  EXPECT_EQ(b.Icon(), error);
}

TEST_F(Balloon, TimerArmsOnPlacementAndHidesOnExpiry) {
  TBalloon b;
  auto* label = new QLabel(QStringLiteral("Value out of range"));
  b.Adopt(label);
  b.SetControlPosX(400);
  b.SetControlPosY(300);
  b.show();
  EXPECT_FALSE(b.HideTimer().isActive()) << "Duration 0 stays";
  // Setting a duration alone leaves the timer idle; only a later placement, here caused by the
  // padding change, starts it with that interval.
  b.SetDuration(5000);
  EXPECT_FALSE(b.HideTimer().isActive()) << "the duration waits for the next placement";
  b.SetPadding(12);
  EXPECT_TRUE(b.HideTimer().isActive());
  EXPECT_EQ(b.HideTimer().interval(), 5000);
  b.SetDuration(3000);
  b.SetRounding(6);  // a property change arms it again
  EXPECT_TRUE(b.HideTimer().isActive());
  EXPECT_EQ(b.HideTimer().interval(), 3000);
  // Calling the expiry handler directly avoids waiting out the interval; it both hides the balloon
  // and stops the timer.
  b.TimerExpired();
  EXPECT_FALSE(b.isVisible());
  EXPECT_FALSE(b.HideTimer().isActive());
}

TEST_F(Balloon, UnchangedAnchorPlacesNothing) {
  TBalloon b;
  b.Adopt(new QLabel(QStringLiteral("Hint")));
  b.SetControlPosX(400);
  b.SetControlPosY(300);
  b.show();
  const QPoint placed = b.pos();
  b.move(placed + QPoint(7, 7));
  // Repeating the same anchor leaves a manual move alone; only a changed anchor recomputes the
  // window.
  b.SetControlPosX(400);
  b.SetControlPosY(300);
  EXPECT_EQ(b.pos(), placed + QPoint(7, 7));
  b.SetControlPosX(410);
  // The new position comes from the anchor alone, so the manual 7-pixel shift is dropped and only
  // the 10-pixel anchor change shows.
  EXPECT_EQ(b.pos(), placed + QPoint(10, 0));
  b.hide();
}

TEST_F(Balloon, ContentAndShapeFollowTheControls) {
  TBalloon b;
  auto* label = new QLabel(QStringLiteral("A message"));
  b.Adopt(label);
  EXPECT_EQ(label->parentWidget(), &b);
  b.SetControlPosX(400);
  b.SetControlPosY(300);
  b.show();
  EXPECT_FALSE(b.TitleLabel()->isVisible());
  // Without a caption the title label stays hidden and the adopted control sits one padding in
  // from each edge.
  EXPECT_EQ(label->pos(), QPoint(10, 10));
  EXPECT_EQ(b.width(), label->width() + 20);
  EXPECT_FALSE(b.mask().isEmpty());
  // With the default top alignment the arrow points down near the bottom, so this point lies in
  // the mask while the rounded bottom-left corner does not.
  EXPECT_TRUE(b.mask().contains(QPoint(b.width() - 17, b.height() - 3))) << "the arrow";
  EXPECT_FALSE(b.mask().contains(QPoint(2, b.height() - 2)));
  b.SetCaption(QStringLiteral("Error"));
  b.SetArrowWidth(15);
  EXPECT_TRUE(b.TitleLabel()->isVisible());
  EXPECT_EQ(b.TitleLabel()->text(), QStringLiteral("Error"));
  b.hide();
}

TEST_F(Balloon, HidesOnAClickOnItOrElsewhere) {
  TBalloon b;
  b.Adopt(new QLabel(QStringLiteral("Hint")));
  b.SetControlPosX(400);
  b.SetControlPosY(300);
  b.show();
  // A press on the balloon itself hides it, whatever the hide-on-focus setting.
  zk::test::SendMouse(&b, QEvent::MouseButtonPress, QPoint(20, 12));
  EXPECT_FALSE(b.isVisible());

  QWidget other;
  other.resize(50, 50);
  other.show();
  b.show();
  zk::test::SendMouse(&other, QEvent::MouseButtonPress, QPoint(5, 5));
  EXPECT_FALSE(b.isVisible()) << "a press elsewhere";
  // With hide-on-focus switched off, a press on another widget no longer hides the balloon.
  b.SetHideNoFocus(false);
  b.show();
  zk::test::SendMouse(&other, QEvent::MouseButtonPress, QPoint(5, 5));
  EXPECT_TRUE(b.isVisible());
  b.hide();
}

TEST_F(Balloon, FollowsItsAlignControl) {
  QWidget form;
  form.resize(300, 200);
  auto* edit = new QLabel(QStringLiteral("field"), &form);
  edit->setGeometry(100, 120, 60, 20);
  form.show();
  TBalloon b(&form);
  b.Adopt(new QLabel(QStringLiteral("Bad value")));
  b.SetAlignControl(edit);
  b.show();
  // The align control's top centre in global coordinates (x 30 of its 60-pixel width, y 0) matches
  // the default centre and top alignment.
  const QPoint anchor = edit->mapToGlobal(QPoint(30, 0));
  EXPECT_EQ(QPoint(b.ControlPosX(), b.ControlPosY()), anchor);
  b.hide();
}

// One snapshot per placement: the balloon cut to its outline on a grey
// ground, with the anchor marked red.
TEST_F(Balloon, Snapshots) {
  // The snapshots use the real screen's free area; the anchors at the centre, near the left edge,
  // near the top and near the top-left corner each force a different placement.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Shot {
    const char* name;
    QPoint anchor;
  } shots[] = {
      {"balloon_above_left", screen.center()},
      {"balloon_above_right", QPoint(screen.left() + 20, screen.center().y())},
      {"balloon_below_left", QPoint(screen.center().x(), screen.top() + 20)},
      {"balloon_below_right", QPoint(screen.left() + 20, screen.top() + 20)},
  };
  for (const Shot& s : shots) {
    TBalloon b;
    b.SetCaption(QStringLiteral("Input error"));
    b.LoadIcon(QStringLiteral("ERROR"));
    b.Adopt(new QLabel(QStringLiteral("The frequency must lie between 87.5 and 108 MHz.")));
    b.SetControlPosX(s.anchor.x());
    b.SetControlPosY(s.anchor.y());
    b.show();
    const QRect win = b.geometry();
    QImage canvas(win.width() + 40, win.height() + 40, QImage::Format_ARGB32);
    canvas.fill(QColor(0x90, 0x90, 0x90));
    QImage body = b.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRegion mask = b.mask();
    // Pixels outside the window mask are cleared to transparent so the saved picture shows the
    // outline as the user sees it.
    for (int y = 0; y < body.height(); ++y)
      for (int x = 0; x < body.width(); ++x)
        if (!mask.contains(QPoint(x, y))) body.setPixel(x, y, 0);
    QPainter p(&canvas);
    p.drawImage(20, 20, body);
    // The anchor is turned into canvas coordinates: relative to the window, then shifted by the
    // 20-pixel margin.
    const QPoint a = s.anchor - win.topLeft() + QPoint(20, 20);
    p.fillRect(a.x() - 1, a.y() - 1, 3, 3, Qt::red);
    p.end();
    EXPECT_FALSE(zk::test::saveSnapshot(canvas, "controls", s.name).empty());
    b.hide();
  }
}

}  // namespace
