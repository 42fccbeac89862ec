// Button glyph and LED builders, the combo drop-down fitter, the tree
// selection snapshot and number-edit ranges.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <string>

#include "controls_fixture.h"
#include "support/qt_app.h"
#include "ui/controls/control_helpers.h"
#include "ui/qcolor.h"

namespace {

using namespace zk::ui;
using zk::test::IndexAt;

// Every test here builds widgets, so the application object has to exist first; SetUp makes it
// before each test body runs.
class ControlHelpers : public ::testing::Test {
 protected:
  void SetUp() override { zk::test::qtApp(); }
};

// The buttons without the property or with -1 get no icon. A checkable button with index 4 maps
// its icon modes to cells 4 to 7, and the checked state shows the fourth cell.
TEST_F(ControlHelpers, SetupButtonImagesMapsTheFourCells) {
  auto list = zk::test::IndexedList(12);
  QPushButton none, unset, on;
  none.setProperty(kImageIndexProperty, -1);
  on.setProperty(kImageIndexProperty, 4);
  on.setCheckable(true);
  QLabel notAButton;
  notAButton.setProperty(kImageIndexProperty, 4);
  for (QWidget* w : {static_cast<QWidget*>(&none), static_cast<QWidget*>(&unset), static_cast<QWidget*>(&on),
                     static_cast<QWidget*>(&notAButton)})
    SetupButtonImages(w, *list);
  EXPECT_TRUE(none.icon().isNull());
  EXPECT_TRUE(unset.icon().isNull());
  ASSERT_FALSE(on.icon().isNull());
  // The 16-pixel cell sits inside a 23 by 17 icon. Column 1, row 0 and column 18 are transparent,
  // so the cell starts at x 2, y 1.
  EXPECT_EQ(on.iconSize(), QSize(16 + 7, 16 + 1));
  const QPoint inside(2 + 8, 1 + 8);  // past the margins
  auto shown = [&](QIcon::Mode m, QIcon::State s) {
    return IndexAt(on.icon().pixmap(on.iconSize(), m, s).toImage(), inside);
  };
  EXPECT_EQ(shown(QIcon::Normal, QIcon::Off), 4);
  EXPECT_EQ(shown(QIcon::Disabled, QIcon::Off), 5);
  EXPECT_EQ(shown(QIcon::Active, QIcon::Off), 6);
  EXPECT_EQ(shown(QIcon::Selected, QIcon::Off), 7);
  EXPECT_EQ(shown(QIcon::Normal, QIcon::On), 7);
  const QImage normal = on.icon().pixmap(on.iconSize()).toImage();
  EXPECT_EQ(qAlpha(normal.pixel(1, 5)), 0) << "left margin";
  EXPECT_EQ(qAlpha(normal.pixel(5, 0)), 0) << "top margin";
  EXPECT_EQ(qAlpha(normal.pixel(2 + 16, 5)), 0) << "right margin";
}

// The colour is given as $00BBGGRR, so 0x0000FF reads back as red and 0xFF0000 as blue.
TEST_F(ControlHelpers, SetButtonColorFillsTheGlyphAndReplacesTheClick) {
  QToolButton b;
  b.resize(40, 30);
  int first = 0, second = 0;
  SetButtonColor(&b, 0x0000FF, [&] { ++first; });  // $00BBGGRR: red
  // On the first call the icon fills the 40 by 30 button less 8 pixels each way.
  EXPECT_EQ(b.iconSize(), QSize(32, 22));
  EXPECT_EQ(ButtonColor(&b), QColor(0xFF, 0, 0));
  b.setIconSize(QSize(10, 10));
  // Given true, this call leaves the 10 by 10 size set by hand. Its handler replaces the first
  // one, so a click counts only in second.
  SetButtonColor(
      &b, 0xFF0000, [&] { ++second; }, true);
  EXPECT_EQ(b.iconSize(), QSize(10, 10));
  EXPECT_EQ(ButtonColor(&b), QColor(0, 0, 0xFF));
  b.click();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  SetButtonColor(&b, 0x00FF00);  // no handler given: the old one stays
  b.click();
  EXPECT_EQ(second, 2);
  EXPECT_EQ(ButtonColor(&b), QColor(0, 0xFF, 0));
}

TEST_F(ControlHelpers, LedBitmapHasFourFramedCellsOnFuchsia) {
  const int w = 10, h = 8;
  const QImage img = MakeLedBitmap(w, h);
  // Each of the four cells is w+2 wide with one frame pixel on each side, so w=10, h=8 gives 48 by
  // 10, and cell i starts at x = i*12.
  ASSERT_EQ(img.size(), QSize(4 * w + 8, h + 2));
  const QColor colours[4] = {QColor(0xFF, 0, 0), QColor(0x80, 0x80, 0x80), QColor(0, 0xFF, 0xFF),
                             QColor(0, 0xFF, 0)};
  for (int i = 0; i < 4; ++i) {
    const int x0 = i * (w + 2);
    EXPECT_EQ(img.pixelColor(x0, 0), kLedMaskColor) << i;
    EXPECT_EQ(img.pixelColor(x0 + 1, 1), QColor(Qt::black)) << i;
    EXPECT_EQ(img.pixelColor(x0 + w, h - 2), QColor(Qt::black)) << i;
    EXPECT_EQ(img.pixelColor(x0 + w + 1, 4), kLedMaskColor) << i;
    EXPECT_EQ(img.pixelColor(x0 + 2, 2), colours[i]) << i;
    EXPECT_EQ(img.pixelColor(x0 + w - 1, h - 3), colours[i]) << i;
    EXPECT_EQ(img.pixelColor(x0 + 5, h), kLedMaskColor) << "below the cells";
  }
}

// The drop-down gets the widest item's text advance plus 16 pixels, and is never narrower than the
// box itself.
TEST_F(ControlHelpers, ComboDropDownFitsTheWidestItem) {
  QComboBox c;
  c.resize(60, 24);
  const QString longText = QStringLiteral("A much longer item than the box");
  c.addItems({QStringLiteral("a"), longText, QStringLiteral("b")});
  const int widest = QFontMetrics(c.font()).horizontalAdvance(longText) + 16;
  EXPECT_EQ(FitComboDropDownWidth(&c), widest);
  EXPECT_EQ(c.view()->minimumWidth(), widest);
  // With two visible rows for three items the list scrolls, so the scroll bar's extent is added to
  // the width.
  c.setMaxVisibleItems(2);
  EXPECT_EQ(FitComboDropDownWidth(&c),
            widest + c.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &c));
  // A box wider than its items' need gives its own width to the drop-down.
  c.resize(widest + 100, 24);
  EXPECT_EQ(FitComboDropDownWidth(&c), widest + 100);
}

// Each child holds 10*i + j and each top row holds 100 + i, so the neighbours can be read off
// their data.
TEST_F(ControlHelpers, TreeSelectionGivesTheFirstSelectedRowAndItsNeighbours) {
  QStandardItemModel model;
  for (int i = 0; i < 3; ++i) {
    auto* top = new QStandardItem(QStringLiteral("top %1").arg(i));
    top->setData(100 + i, Qt::UserRole);
    for (int j = 0; j < 3; ++j) {
      auto* child = new QStandardItem(QStringLiteral("child %1").arg(j));
      child->setData(10 * i + j, Qt::UserRole);
      top->appendRow(child);
    }
    model.appendRow(top);
  }
  QTreeView tree;
  tree.setModel(&model);
  tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
  // With nothing selected, Level is -1 and Node is invalid.
  TTreeSelection none = GetTreeSelection(&tree);
  EXPECT_EQ(none.Level, -1);
  EXPECT_FALSE(none.Node.isValid());

  const QModelIndex top1 = model.index(1, 0), child10 = model.index(0, 0, top1),
                    child11 = model.index(1, 0, top1);
  // Top 2 is selected before child 11, yet child 11 is the one reported. It comes first in the
  // tree's order, since it lies under top 1.
  tree.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select);
  tree.selectionModel()->select(child11, QItemSelectionModel::Select);
  const TTreeSelection s = GetTreeSelection(&tree);
  EXPECT_EQ(s.Node, child11);
  EXPECT_EQ(s.Level, 1);
  EXPECT_EQ(s.Data.toInt(), 11);
  EXPECT_EQ(s.Parent, top1);
  EXPECT_EQ(s.Prev, child10);
  EXPECT_EQ(s.PrevData.toInt(), 10);
  EXPECT_EQ(s.NextData.toInt(), 12);

  // Top 0 has no earlier sibling, so Prev and PrevData are invalid, while NextData is top 1's 101.
  tree.selectionModel()->clearSelection();
  tree.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select);
  const TTreeSelection t = GetTreeSelection(&tree);
  EXPECT_EQ(t.Level, 0);
  EXPECT_FALSE(t.Prev.isValid());
  EXPECT_FALSE(t.PrevData.isValid());
  EXPECT_EQ(t.NextData.toInt(), 101);
}

// Records the order in which the ends are set.
struct RecordingEdit {
  int lo = 0, hi = 10;
  std::string log;
  int minimum() const { return lo; }
  int maximum() const { return hi; }
  void setMinimum(int v) {
    lo = v;
    log += "min ";
  }
  void setMaximum(int v) {
    hi = v;
    log += "max ";
  }
};

// The arguments run maximum, then minimum. Going from 0..10 to 20..30, setting the minimum 20
// first would pass the old maximum 10, so the maximum goes first. Going down to -5..5, the minimum
// goes first for the same reason.
TEST_F(ControlHelpers, SetEditRangeSetsTheMaximumFirstWhenTheRangeMovesUp) {
  RecordingEdit up;
  SetEditRange(up, 30, 20);
  EXPECT_EQ(up.log, "max min ");
  EXPECT_EQ(up.lo, 20);
  EXPECT_EQ(up.hi, 30);
  RecordingEdit down;
  SetEditRange(down, -5, 5);
  EXPECT_EQ(down.log, "min max ");

  QSpinBox spin;
  spin.setRange(0, 10);
  spin.setValue(7);
  SetEditRange(spin, 50, 20);
  EXPECT_EQ(spin.minimum(), 20);
  EXPECT_EQ(spin.maximum(), 50);
  // The old value 7 lies below the new minimum, and the spin box raises it to 20.
  EXPECT_EQ(spin.value(), 20);
  QDoubleSpinBox dspin;
  SetEditRange(dspin, 2.5, -1.5);
  EXPECT_DOUBLE_EQ(dspin.minimum(), -1.5);
  EXPECT_DOUBLE_EQ(dspin.maximum(), 2.5);
}

}  // namespace
