// Framed child windows driven by real mouse events on the layout surface.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>

#include "support/fake_chart.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/frames/sub_smdi_form.h"
#include "ui/smdi/layout_surface.h"

namespace zk::ui {
namespace {

class SMDIFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qtApp();
    surface = std::make_unique<TLayoutSurface>();
    surface->resize(800, 600);
    a = add("MiniA", "Loudness", {100, 100, 200, 150});
    b = add("MiniB", "MPX Power", {400, 100, 200, 150});
    c = add("MiniC", "RDS", {100, 350, 200, 150});
    surface->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(surface.get()));
  }
  TSMDIForm* add(const char* name, const char* title, QRect g) {
    auto* f = new TSMDIForm(surface.get());
    f->setObjectName(name);
    f->setWindowTitle(title);
    f->setGeometry(g);
    auto* label = new QLabel(QString::fromLatin1(title) + " readings", f);
    label->setObjectName(QString::fromLatin1(name) + "Label");
    label->move(f->contentsRect().topLeft() + QPoint(6, 6));
    f->show();
    return f;
  }
  // Presses at from (window coordinates), moves to to (surface coordinates),
  // releases. QTest sends a move with a button held to the widget it names,
  // so the positions are given in the window's coordinates of the moment, as
  // the mouse grab would deliver them.
  void drag(TSMDIForm* f, QPoint from, QPoint to) {
    QTest::mousePress(f, Qt::LeftButton, {}, from);
    QTest::mouseMove(f, to - f->pos());
    QTest::mouseRelease(f, Qt::LeftButton, {}, to - f->pos());
  }
  std::unique_ptr<TLayoutSurface> surface;
  TSMDIForm *a, *b, *c;
};

TEST_F(SMDIFormTest, CaptionDragSnapsBesideASiblingAndStopsAtTheEdge) {
  // Grab b's caption 50 px from its left edge and drop its left edge 6 px
  // inside a's right side (a ends at 300).
  drag(b, {50, 8}, {294 + 50, 108});
  EXPECT_EQ(b->geometry(), QRect(303, 100, 200, 150));
  // Past the surface's right edge: flush with it.
  drag(b, {50, 8}, {900, 200});
  EXPECT_EQ(b->geometry(), QRect(600, 192, 200, 150));
  // Near the left edge: onto it.
  drag(c, {50, 8}, {56, 358});
  EXPECT_EQ(c->pos(), QPoint(0, 350));
}

TEST_F(SMDIFormTest, LockedWindowStaysAndHintsUnLock) {
  const QPoint lock = b->buttonRect(btntLock).center();
  QTest::mouseMove(b, lock);
  EXPECT_EQ(b->HintText().toStdString(), "Lock");
  QTest::mouseClick(b, Qt::LeftButton, {}, lock);
  EXPECT_FALSE(b->AllowMove());
  QTest::mouseMove(b, lock + QPoint(1, 0));
  EXPECT_EQ(b->HintText().toStdString(), "UnLock");
  EXPECT_TRUE(b->HintWindow()->isVisible());
  drag(b, {50, 8}, {100, 300});
  EXPECT_EQ(b->geometry(), QRect(400, 100, 200, 150));
  QTest::mouseClick(b, Qt::LeftButton, {}, lock);
  EXPECT_TRUE(b->AllowMove());
  QTest::mouseMove(b, b->buttonRect(btntMore).center());
  EXPECT_EQ(b->HintText().toStdString(), "More...");
  QTest::mouseMove(b, {100, 8});
  EXPECT_EQ(b->HintText().toStdString(), "");
  EXPECT_FALSE(b->HintWindow()->isVisible());
}

TEST_F(SMDIFormTest, OnlyTheCornerResizesAndNotWithAllowSizeOff) {
  // From the corner.
  drag(a, {195, 145}, {100 + 195 + 40, 100 + 145 + 30});
  EXPECT_EQ(a->geometry(), QRect(100, 100, 240, 180));
  // From the middle of the bottom border or the client area: nothing.
  drag(a, {100, 179}, {200, 400});
  EXPECT_EQ(a->geometry(), QRect(100, 100, 240, 180));
  // Never below the room for the caption buttons.
  drag(a, {235, 175}, {110, 110});
  EXPECT_EQ(a->size(), MinimumTrackSize());
  a->setAllowSize(false);
  EXPECT_NE(a->hitTest({a->width() - 2, a->height() - 2}), htBottomRight);
  const QSize before = a->size();
  drag(a, {a->width() - 2, a->height() - 2}, {500, 500});
  EXPECT_EQ(a->size(), before);
}

TEST_F(SMDIFormTest, ButtonsAndCaptionDoubleClick) {
  QSignalSpy spy(b, &TSMDIForm::OnButton);
  QTest::mouseDClick(b, Qt::LeftButton, {}, {100, 8});
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<TButtonType>(), btntMore);
  EXPECT_EQ(b->geometry(), QRect(400, 100, 200, 150));  // no maximising
  QTest::mouseClick(b, Qt::LeftButton, {}, b->buttonRect(btntMore).center());
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(1).at(0).value<TButtonType>(), btntMore);
  QTest::mouseClick(b, Qt::LeftButton, {}, b->buttonRect(btntClose).center());
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(spy.at(2).at(0).value<TButtonType>(), btntClose);
  EXPECT_FALSE(b->isVisible());
}

TEST_F(SMDIFormTest, SystemButtonsAreDrawnAndMenuEnabledButDoNothing) {
  TSMDIStyle st;
  st.sysMenu = st.minBox = true;
  b->setWindowStyle(st);
  const QRect before = b->geometry();
  // Minimise shows pressed while held, and releasing over it changes nothing.
  const QPoint min = b->buttonRect(btntMin).center();
  QTest::mousePress(b, Qt::LeftButton, {}, min);
  EXPECT_EQ(b->buttonState(btntMin), bsPressed);
  QTest::mouseRelease(b, Qt::LeftButton, {}, min);
  EXPECT_EQ(b->buttonState(btntMin), bsNormal);
  EXPECT_EQ(b->geometry(), before);
  EXPECT_TRUE(b->isVisible());
  // The system menu: items enabled as the style allows.
  QTest::mouseClick(b, Qt::LeftButton, {}, b->buttonRect(btntSysMenu).center());
  QMenu* menu = b->SystemMenu();
  ASSERT_NE(menu, nullptr);
  std::string states;
  for (QAction* act : menu->actions())
    if (!act->isSeparator())
      states += act->text().remove('&').toStdString() + (act->isEnabled() ? "+ " : "- ");
  EXPECT_EQ(states, "Restore- Move+ Size- Minimize+ Maximize- Close+ ");
  menu->actions().at(3)->trigger();  // Minimize: nothing happens
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(b->geometry(), before);
  menu->actions().back()->trigger();  // Close closes
  EXPECT_FALSE(b->isVisible());
}

TEST_F(SMDIFormTest, OneActiveWindowAndStackingFollowsRaise) {
  const auto stack = [this] {
    std::string s;
    for (QObject* o : surface->children())
      if (auto* f = qobject_cast<TSMDIForm*>(o)) s += f->objectName().toStdString() + " ";
    return s;
  };
  EXPECT_EQ(stack(), "MiniA MiniB MiniC ");
  // A press anywhere in the window, on a child control too, activates it.
  QTest::mouseClick(a->findChild<QLabel*>("MiniALabel"), Qt::LeftButton);
  EXPECT_TRUE(a->IsActiveForm());
  EXPECT_EQ(stack(), "MiniB MiniC MiniA ");
  QTest::mouseClick(c, Qt::LeftButton, {}, {100, 8});
  EXPECT_TRUE(c->IsActiveForm());
  EXPECT_FALSE(a->IsActiveForm());
  EXPECT_FALSE(b->IsActiveForm());
  EXPECT_EQ(stack(), "MiniB MiniA MiniC ");
  b->raise();
  EXPECT_EQ(stack(), "MiniA MiniC MiniB ");
  EXPECT_EQ(surface->childAt(QPoint(150, 150))->objectName().toStdString().substr(0, 5), "MiniA");
}

TEST_F(SMDIFormTest, SurfaceGrowsToItsWindows) {
  QScrollArea* box = nullptr;
  TLayoutSurface* inner = nullptr;
  box = TLayoutSurface::CreateScrollBox(nullptr, &inner);
  std::unique_ptr<QScrollArea> owner(box);
  box->resize(400, 300);
  auto* f = new TSMDIForm(inner);
  f->setGeometry(10, 10, 200, 100);
  box->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
  f->setGeometry(600, 500, 200, 100);
  EXPECT_EQ(inner->ChildrenExtent(), QSize(800, 600));
  EXPECT_GE(inner->minimumWidth(), 800);
  // The surface now holds the window, which the clamp then keeps inside.
  QApplication::processEvents();
  EXPECT_GE(inner->width(), 800);
  f->setBounds(QRect(700, 500, 200, 100));
  EXPECT_EQ(f->geometry(), QRect(inner->width() - 200, 500, 200, 100));
}

TEST_F(SMDIFormTest, ImageListGlyphsAndTheirChangeRepaint) {
  ImageList list(16, 16);
  QImage strip(16 * 32, 16, QImage::Format_ARGB32);
  strip.fill(Qt::magenta);
  list.addMasked(strip, QColor(Qt::green));
  b->setImages(&list);
  int paints = 0;
  struct Counter : QObject {
    int* n;
    explicit Counter(int* c) : n(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*n;
      return false;
    }
  } counter(&paints);
  b->installEventFilter(&counter);
  QApplication::processEvents();
  paints = 0;
  list.clear();
  QApplication::processEvents();
  EXPECT_GT(paints, 0);
  // The list going away leaves the window drawing its own glyphs.
  b->setImages(nullptr);
  EXPECT_EQ(b->Images(), nullptr);
}

// A mini window frame on the surface: its redraw budget follows the surface.
TEST_F(SMDIFormTest, MiniFrameOnAHiddenSurfaceWaitsLonger) {
  FormPtr<TZK2SubSMDIForm> mini = makeFormPtr<TZK2SubSMDIForm>(surface.get());
  mini->setGeometry(500, 400, 150, 100);
  mini->show();
  EXPECT_EQ(mini->MinVisualTime(), kVisibleMinVisualTimeMs);
  surface->hide();
  EXPECT_FALSE(mini->isHidden());
  EXPECT_EQ(mini->MinVisualTime(), kHiddenMinVisualTimeMs);
}

// Three windows in representative states.
TEST_F(SMDIFormTest, Snapshots) {
  surface->setBackgroundRole(QPalette::Mid);  // the windows keep their own colour
  a->setAllowMove(false);
  QTest::mouseClick(c, Qt::LeftButton, {}, {100, 8});  // c active
  TSMDIStyle all;
  all.sysMenu = all.maxBox = all.minBox = true;
  b->setWindowStyle(all);  // every own glyph
  b->setWindowTitle("MPX Power with every button");
  const QPoint lock = a->buttonRect(btntLock).center();
  QTest::mouseMove(a, lock);  // a: hot lock button with its hint
  ASSERT_TRUE(a->HintWindow()->isVisible());
  QApplication::processEvents();
  QImage img = surface->grab().toImage();
  {
    QPainter p(&img);
    const QPoint at = surface->mapFromGlobal(a->HintWindow()->pos());
    p.drawImage(at, a->HintWindow()->grab().toImage());
  }
  EXPECT_FALSE(test::saveSnapshot(img, "frames", "smdi_windows").empty());
  // The caption buttons enlarged, for looking at the glyphs.
  const QImage caption = b->grab(b->captionRect().adjusted(-1, -1, 1, 1)).toImage();
  EXPECT_FALSE(
      test::saveSnapshot(caption.scaled(caption.size() * 4), "frames", "smdi_caption_glyphs").empty());
}

}  // namespace
}  // namespace zk::ui

namespace zk::ui {
namespace {

TEST(MiniFrame, AutoZoomWidensBothAxesAndLeavesEmptyRangesAlone) {
  testing::FakeChart chart;
  TZK2SubSMDIForm::AutoZoom(chart, 0.1, 0.05, 2.0, TMinMaxRect{10, 20, -1, 3});
  EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -2.0 - 0.4);
  EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 6.0 + 0.4);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 9.0);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 21.0);
  // A single point (empty ranges) and an undefined rectangle change nothing.
  testing::FakeChart still;
  TZK2SubSMDIForm::AutoZoom(still, 0.1, 0.1, 1.0, TMinMaxRect{5, 5, 7, 7});
  const double nan = std::nan("");
  TZK2SubSMDIForm::AutoZoom(still, 0.1, 0.1, 1.0, TMinMaxRect{nan, nan, nan, nan});
  EXPECT_EQ(still.fakeLeft().setCalls + still.fakeBottom().setCalls, 0);
}

TEST(MiniFrame, UpdateMinMaxStartsFromThePointOnNaN) {
  const double nan = std::nan("");
  TMinMaxRect mm{nan, nan, nan, nan};
  TZK2SubSMDIForm::UpdateMinMax(mm, 3, -2);
  EXPECT_EQ(mm.MinX, 3);
  EXPECT_EQ(mm.MaxX, 3);
  EXPECT_EQ(mm.MinY, -2);
  EXPECT_EQ(mm.MaxY, -2);
  TZK2SubSMDIForm::UpdateMinMax(mm, 1, 5);
  TZK2SubSMDIForm::UpdateMinMax(mm, 2, 0);
  EXPECT_EQ(mm.MinX, 1);
  EXPECT_EQ(mm.MaxX, 3);
  EXPECT_EQ(mm.MinY, -2);
  EXPECT_EQ(mm.MaxY, 5);
}

}  // namespace
}  // namespace zk::ui
