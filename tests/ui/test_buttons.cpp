// The own buttons and small controls: which picture each shows in which
// state, following and forgetting their image lists, the flat button's
// bevel edges and the layered edit's ticks and band.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>

#include "controls_fixture.h"
#include "support/paint_counter.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/artwork/image_lists.h"
#include "ui/controls/buttons.h"
#include "ui/controls/edit_layered.h"

namespace {

using namespace zk::ui;
using zk::test::IndexAt;
using zk::test::IndexedList;

class Buttons : public ::testing::Test {
 protected:
  void SetUp() override { zk::test::qtApp(); }
};

// Sends an enter event straight to the widget so it becomes hot without moving the real mouse.
void Enter(QWidget* w) {
  QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(w, &e);
}
// The matching leave event, which clears the hot state.
void Leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(w, &e);
}

TEST_F(Buttons, ColorButtonPicksDisabledThenPressedThenHot) {
  auto list = IndexedList(24);
  TColorButton b;
  b.SetStates(list.get());
  b.SetStartIndex(16);
  EXPECT_EQ(b.size(), QSize(16, 16));
  struct Case {
    bool enabled, pressed, hot;
    int index;
  } cases[] = {{true, false, false, 16}, {true, false, true, 18},   {true, true, false, 19},
               {true, true, true, 19},   {false, false, false, 17}, {false, true, true, 17}};
  for (const Case& c : cases) {
    b.setEnabled(c.enabled);
    b.setDown(c.pressed);
    c.hot ? Enter(&b) : Leave(&b);
    EXPECT_EQ(b.CurrentImageIndex(), c.index) << c.enabled << c.pressed << c.hot;
    const QImage img = b.grab().toImage();
    // The support's IndexAt names which list cell was painted at the button's centre, so the
    // painted cell must match the computed index.
    EXPECT_EQ(IndexAt(img, QPoint(8, 8)), c.index);
    EXPECT_NE(img.pixel(0, 0), zk::test::kKeyColour) << "the top-left colour is keyed out";
  }
  b.setEnabled(true);
  b.setDown(false);
  Leave(&b);
  // With transparency off the top-left key colour is drawn as it is.
  b.SetTransparent(false);
  EXPECT_EQ(b.grab().toImage().pixel(0, 0), zk::test::kKeyColour);
}

TEST_F(Buttons, ControlsSizeToTheirListAndForgetADestroyedOne) {
  auto list = IndexedList(4, 20, 12);
  TColorButton b;
  TMultiStateImage m;
  b.SetStates(list.get());
  m.SetStates(list.get());
  // Both controls take the list's 20x12 cell size.
  EXPECT_EQ(b.size(), QSize(20, 12));
  EXPECT_EQ(m.size(), QSize(20, 12));
  list.reset();
  // Destroying the list clears both controls' references, so a later paint has no list to reach.
  EXPECT_EQ(b.States(), nullptr);
  EXPECT_EQ(m.States(), nullptr);
  b.grab();  // paints nothing, and does not touch the gone list
  m.grab();
  auto other = IndexedList(2);
  b.SetStates(other.get());
  b.SetStates(nullptr);
  m.SetStates(other.get());
  m.SetStates(nullptr);
  // With no list the colour button ends at 30x30 and the multi-state image at 16x16.
  EXPECT_EQ(b.size(), QSize(30, 30));
  EXPECT_EQ(m.size(), QSize(16, 16));
}

using zk::test::PaintCounter;

TEST_F(Buttons, AChangedListRepaintsItsControls) {
  auto list = IndexedList(4);
  QWidget form;
  form.resize(100, 40);
  auto* m = new TMultiStateImage(&form);
  auto* b = new TColorButton(&form);
  b->move(40, 0);
  m->SetStates(list.get());
  b->SetStates(list.get());
  form.show();
  // Flushing the first paints before installing the counters means only paints caused by the list
  // change are counted.
  QCoreApplication::processEvents();
  PaintCounter pm, pb;
  m->installEventFilter(&pm);
  b->installEventFilter(&pb);
  list->addMasked(QImage(16, 16, QImage::Format_ARGB32), QColor());
  QCoreApplication::processEvents();
  EXPECT_GE(pm.paints, 1);
  EXPECT_GE(pb.paints, 1);
  const int before = pm.paints;
  auto other = IndexedList(1);
  m->SetStates(other.get());  // the old list no longer reaches it
  QCoreApplication::processEvents();
  const int afterSwitch = pm.paints;
  EXPECT_GT(afterSwitch, before);
  list->addMasked(QImage(16, 16, QImage::Format_ARGB32), QColor());
  QCoreApplication::processEvents();
  // After switching, a change to the old list causes no further paint of the switched control.
  EXPECT_EQ(pm.paints, afterSwitch);
}

TEST_F(Buttons, MultiStateImageShowsStartPlusState) {
  auto list = IndexedList(40);
  TMultiStateImage m;
  m.SetStates(list.get());
  m.SetStartIndex(36);
  m.SetImageIndex(2);
  // The shown cell is start plus state: 36 + 2 = 38.
  EXPECT_EQ(m.ShownIndex(), 38);
  EXPECT_EQ(IndexAt(m.grab().toImage(), QPoint(8, 8)), 38);
  // 36 + 10 = 46 lies past the 40 cells, so nothing is drawn and IndexAt finds no cell.
  m.SetImageIndex(10);  // past the list: nothing drawn, no fault
  EXPECT_EQ(IndexAt(m.grab().toImage(), QPoint(8, 8)), -1);
}

TEST_F(Buttons, StateButtonPicturesAndCaptionFollowTheDownState) {
  // The slot numbers map to the four index properties: 0 off, 1 disabled, 2 clicked, 3 on.
  EXPECT_EQ(StateButtonSlot(true, false, false), 0);
  EXPECT_EQ(StateButtonSlot(false, true, true), 1);
  EXPECT_EQ(StateButtonSlot(true, true, false), 2);
  EXPECT_EQ(StateButtonSlot(true, false, true), 3);

  auto list = IndexedList(32);
  TStateButton b;
  EXPECT_TRUE(b.isCheckable());
  EXPECT_EQ(b.size(), QSize(50, 25));
  b.SetStates(list.get());
  b.SetIndex0Off(4);
  b.SetIndex1Disabled(5);
  b.SetIndex2Clicked(6);
  b.SetIndex3On(7);
  // Priority as traced: disabled (5) over down (6) over checked (7) over off (4).
  EXPECT_EQ(b.CurrentImageIndex(), 4);
  b.setChecked(true);
  EXPECT_EQ(b.CurrentImageIndex(), 7);
  b.setDown(true);
  EXPECT_EQ(b.CurrentImageIndex(), 6);
  b.setEnabled(false);
  EXPECT_EQ(b.CurrentImageIndex(), 5);
  b.setEnabled(true);
  b.setDown(false);
  b.setChecked(false);

  // All four slots are set to the same cell so that clicking changes only the caption, not the
  // picture.
  for (auto set : {&TStateButton::SetIndex0Off, &TStateButton::SetIndex1Disabled,
                   &TStateButton::SetIndex2Clicked, &TStateButton::SetIndex3On})
    (b.*set)(28);
  b.SetCaptionOn(QStringLiteral("Stop"));
  b.SetCaptionOff(QStringLiteral("Record"));
  EXPECT_EQ(b.text(), QStringLiteral("Record"));
  b.click();
  EXPECT_TRUE(b.isChecked());
  EXPECT_EQ(b.text(), QStringLiteral("Stop"));
  EXPECT_EQ(b.CurrentImageIndex(), 28);
  b.click();
  EXPECT_EQ(b.text(), QStringLiteral("Record"));
  EXPECT_EQ(b.CurrentImageIndex(), 28);
  // With the off caption empty the button shows only its picture, which the centre probe then
  // finds.
  b.SetCaptionOff(QString());
  b.resize(30, 30);
  EXPECT_EQ(IndexAt(b.grab().toImage(), QPoint(15, 15)), 28) << "the picture is drawn";
}

TEST_F(Buttons, FlatButtonImageChoiceAndPlacement) {
  // normal 1, hot 2, selected 3, disabled 4
  EXPECT_EQ(FlatButtonImageIndex(1, 2, 3, 4, true, false, false), 1);
  EXPECT_EQ(FlatButtonImageIndex(1, 2, 3, 4, true, false, true), 2);
  EXPECT_EQ(FlatButtonImageIndex(1, 2, 3, 4, true, true, true), 3);
  EXPECT_EQ(FlatButtonImageIndex(1, 2, 3, 4, false, true, true), 4);
  const QRect content(2, 2, 76, 26);
  // y centres the 16-pixel image in the 26-pixel content: 2 + 5 = 7; with true it sits 3 past the
  // content's left (5), with false it is centred too: 2 + 30 = 32.
  EXPECT_EQ(FlatButtonImagePos(content, QSize(16, 16), true), QPoint(5, 7));
  EXPECT_EQ(FlatButtonImagePos(content, QSize(16, 16), false), QPoint(32, 7));
}

TEST_F(Buttons, FlatButtonBevelsOnlyItsChosenEdges) {
  const TBevelEdges ltb = beLeft | beTop | beBottom;
  // Each chosen edge takes 2 pixels: without the right edge the width loses only 2 (78), with all
  // four it loses 4 (76).
  EXPECT_EQ(ShrinkByEdges(QRect(0, 0, 80, 30), ltb), QRect(2, 2, 78, 26));
  EXPECT_EQ(ShrinkByEdges(QRect(0, 0, 80, 30), kAllBevelEdges), QRect(2, 2, 76, 26));

  TFlatButton b;
  b.resize(80, 30);
  b.SetBevelEdges(ltb);
  const QImage img = b.grab().toImage();
  const QRgb face = b.palette().color(QPalette::Button).rgb();
  const QRgb frame = b.palette().color(QPalette::Shadow).rgb();
  const int mid = 15;
  // No bevel on the right edge, so both of its outer columns keep the face colour.
  EXPECT_EQ(img.pixel(79, mid), face) << "no line on the right edge";
  EXPECT_EQ(img.pixel(78, mid), face);
  EXPECT_EQ(img.pixel(0, mid), frame);
  // A bevelled edge is drawn as an outer shadow line with a light line inside it.
  EXPECT_EQ(img.pixel(1, mid), b.palette().color(QPalette::Light).rgb());
  EXPECT_EQ(img.pixel(40, 0), frame);
  EXPECT_EQ(img.pixel(40, 29), frame);
}

TEST_F(Buttons, FlatButtonFollowsTheMouseAndItsImages) {
  auto list = IndexedList(8);
  TFlatButton b;
  b.resize(40, 30);
  b.SetImages(list.get());
  b.SetImageIndex(1);
  b.SetHotImageIndex(2);
  b.SetSelectedImageIndex(3);
  b.SetDisabledImageIndex(4);
  EXPECT_EQ(IndexAt(b.grab().toImage(), QPoint(20, 15)), 1);
  Enter(&b);
  EXPECT_TRUE(b.MouseIn());
  EXPECT_EQ(IndexAt(b.grab().toImage(), QPoint(20, 15)), 2);
  b.setDown(true);
  EXPECT_EQ(IndexAt(b.grab().toImage(), QPoint(20, 15)), 3);
  b.setEnabled(false);
  EXPECT_EQ(IndexAt(b.grab().toImage(), QPoint(20, 15)), 4);
  Leave(&b);
  EXPECT_FALSE(b.MouseIn());
}

TEST_F(Buttons, LayeredCellsPutTicksAndBandOnTheRightCharacters) {
  LayeredEditProps p;
  p.showRuler = true;
  p.rulerMajor = 8;
  p.showBKSelection = true;
  p.bkSelStart = 2;
  p.bkSelLength = 3;
  // Twenty characters 7 pixels wide starting at x 3: the left edge is 3 + 7k and the tick 3 pixels
  // in, at the cell's middle.
  const auto cells = LayoutLayeredCells(std::vector<int>(20, 7), 3, p);
  ASSERT_EQ(cells.size(), 20u);
  for (int k = 0; k < 20; ++k) {
    const auto& c = cells[static_cast<size_t>(k)];
    EXPECT_EQ(c.left, 3 + 7 * k);
    EXPECT_EQ(c.tickX, 3 + 7 * k + 3);
    // Major ticks fall on every eighth character counted from one (8 and 16); every character gets
    // a minor tick.
    EXPECT_EQ(c.majorTick, k + 1 == 8 || k + 1 == 16) << "character " << k + 1;
    EXPECT_TRUE(c.minorTick);
    // The band start is zero-based: start 2 and length 3 cover characters 3 to 5 counted from one.
    EXPECT_EQ(c.band, k + 1 >= 3 && k + 1 <= 5) << "character " << k + 1;
  }
  // A zero-length band and a hidden ruler leave no marks at all.
  p.bkSelLength = 0;
  p.showRuler = false;
  for (const auto& c : LayoutLayeredCells(std::vector<int>(20, 7), 0, p))
    EXPECT_FALSE(c.band || c.majorTick || c.minorTick);
}

TEST_F(Buttons, LayeredEditPaintsBandAndTicks) {
  TEditLayered e;
  e.resize(200, 24);
  e.setText(QString(20, QLatin1Char(' ')));  // blanks: only band and ticks show
  e.SetShowRuler(true);
  e.SetShowBKSelection(true);
  e.SetBKSelStart(2);
  e.SetBKSelLength(3);
  // A major spacing of zero or below falls back to 8.
  e.SetRulerMajor(0);
  EXPECT_EQ(e.RulerMajor(), 8);
  e.SetRulerMajor(-3);
  EXPECT_EQ(e.RulerMajor(), 8);
  const auto cells = e.Cells();
  ASSERT_EQ(cells.size(), 20u);
  const QImage img = e.grab().toImage();
  const QRect r = e.TextRect();
  const int mid = r.top() + r.height() / 2, bottom = r.top() + r.height();
  const QColor band(0xD0, 0xD0, 0xD0);
  for (int k = 0; k < 7; ++k) {
    const auto& c = cells[static_cast<size_t>(k)];
    // When the tick lies on a cell's left edge the band probe moves one pixel right, so the tick
    // is not mistaken for the band.
    const int x = c.left == c.tickX ? c.left + 1 : c.left;
    EXPECT_EQ(img.pixelColor(x, mid) == band, k >= 2 && k <= 4) << "character " << k + 1;
    EXPECT_EQ(img.pixelColor(c.tickX, bottom - 1), QColor(Qt::black));
  }
  // Only the major tick at the eighth character reaches the text area's top; the minor tick next
  // to it stops short.
  EXPECT_EQ(img.pixelColor(cells[7].tickX, r.top()), QColor(Qt::black));
  EXPECT_NE(img.pixelColor(cells[6].tickX, r.top()), QColor(Qt::black));
}

// ------------------------------------------------------------ snapshots

QImage Row(const std::vector<QWidget*>& widgets, int gap = 6) {
  // The width is one gap before, after and between the widgets; the height is the tallest widget
  // plus a gap above and below.
  int w = gap, h = 0;
  for (QWidget* x : widgets) {
    w += x->width() + gap;
    h = std::max(h, x->height());
  }
  QImage img(w, h + 2 * gap, QImage::Format_ARGB32);
  img.fill(QColor(0xF0, 0xF0, 0xF0));
  QPainter p(&img);
  int x = gap;
  for (QWidget* wd : widgets) {
    p.drawImage(x, gap, wd->grab().toImage());
    x += wd->width() + gap;
  }
  return img;
}

TEST_F(Buttons, Snapshots) {
  TImageLists lists;
  ASSERT_TRUE(lists.Fill());

  // Colour button: normal, hot, pressed, disabled.
  std::vector<std::unique_ptr<TColorButton>> colour;
  // Each state gets its own button, so the four grabs can sit side by side in one picture.
  for (int s = 0; s < 4; ++s) {
    auto b = std::make_unique<TColorButton>();
    b->SetStates(&lists.ilPanelButtons);
    b->SetStartIndex(16);
    if (s == 1) Enter(b.get());
    if (s == 2) b->setDown(true);
    if (s == 3) b->setEnabled(false);
    colour.push_back(std::move(b));
  }
  EXPECT_FALSE(
      zk::test::saveSnapshot(Row({colour[0].get(), colour[1].get(), colour[2].get(), colour[3].get()}),
                             "controls", "color_button_states")
          .empty());

  // State button: off, on, clicked, disabled.
  std::vector<std::unique_ptr<TStateButton>> state;
  for (int s = 0; s < 4; ++s) {
    auto b = std::make_unique<TStateButton>();
    b->resize(90, 25);
    b->SetStates(&lists.ilGlyphs);
    b->SetIndex0Off(88);
    b->SetIndex1Disabled(89);
    b->SetIndex2Clicked(91);
    b->SetIndex3On(92);
    b->SetCaptionOn(QStringLiteral("Playing"));
    b->SetCaptionOff(QStringLiteral("Play"));
    if (s == 1) b->setChecked(true);
    if (s == 2) b->setDown(true);
    if (s == 3) b->setEnabled(false);
    state.push_back(std::move(b));
  }
  EXPECT_FALSE(zk::test::saveSnapshot(Row({state[0].get(), state[1].get(), state[2].get(), state[3].get()}),
                                      "controls", "state_button_states")
                   .empty());

  // Flat button: normal, hot, pressed, disabled; then one without its right bevel.
  std::vector<std::unique_ptr<TFlatButton>> flat;
  for (int s = 0; s < 5; ++s) {
    auto b = std::make_unique<TFlatButton>();
    b->resize(84, 28);
    b->setText(s == 4 ? QStringLiteral("Recall") : QStringLiteral("Store"));
    b->SetImages(&lists.ilGlyphs);
    b->SetImageIndex(40);
    b->SetHotImageIndex(42);
    b->SetSelectedImageIndex(43);
    b->SetDisabledImageIndex(41);
    if (s == 1) Enter(b.get());
    if (s == 2) b->setDown(true);
    if (s == 3) b->setEnabled(false);
    if (s == 4) b->SetBevelEdges(beLeft | beTop | beBottom);
    flat.push_back(std::move(b));
  }
  EXPECT_FALSE(
      zk::test::saveSnapshot(Row({flat[0].get(), flat[1].get(), flat[2].get(), flat[3].get(), flat[4].get()}),
                             "controls", "flat_button_states")
          .empty());

  // A row of group lights: off, on, alert.
  std::vector<std::unique_ptr<TMultiStateImage>> lights;
  for (int i = 0; i < 16; ++i) {
    auto m = std::make_unique<TMultiStateImage>();
    m->SetStates(&lists.ilStatuses);
    m->SetStartIndex(36);
    // Every fifth light shows state 2; the others alternate between states 0 and 1.
    m->SetImageIndex(i % 5 == 0 ? 2 : i % 2);
    lights.push_back(std::move(m));
  }
  std::vector<QWidget*> row;
  for (auto& m : lights) row.push_back(m.get());
  EXPECT_FALSE(zk::test::saveSnapshot(Row(row, 2), "controls", "group_lights").empty());

  // Ruler edit with band and selection.
  TEditLayered e;
  e.resize(260, 24);
  e.setText(QStringLiteral("RADIO ZK  Test text 1234"));
  e.SetShowRuler(true);
  e.SetShowBKSelection(true);
  e.SetBKSelStart(2);
  e.SetBKSelLength(3);
  e.setReadOnly(true);
  EXPECT_FALSE(zk::test::saveSnapshot(e, "controls", "edit_layered").empty());
  // Focused, with the edit's own selection over "Test".
  e.setReadOnly(false);
  e.show();
  e.activateWindow();
  e.setFocus();
  QCoreApplication::processEvents();
  e.setSelection(10, 4);
  // The focused picture is saved only if the edit really got focus, since activating a window may
  // not succeed in every test environment.
  if (e.hasFocus()) {
    EXPECT_FALSE(zk::test::saveSnapshot(e, "controls", "edit_layered_selected").empty());
  }
}

}  // namespace
