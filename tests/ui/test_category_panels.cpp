// The side panel column: panels that collapse and expand, their sections
// word, and a column lower than its open panels that scrolls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "support/clipped_texts.h"
#include "support/low_controls.h"
#include "support/past_the_viewport.h"
#include "support/qt_app.h"
#include "support/squeezed_controls.h"
#include "ui/controls/category_panels.h"

namespace {

using namespace zk;
using namespace zk::ui;

// A window with a chart's room at the left and the column at the right:
// five panels of four controls each, all open.
struct Column : test::QtAppFirst {
  // panelWidth 0: the column takes what the window gives it.
  explicit Column(int panelWidth = 190) {
    auto* l = new QHBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QWidget(&window), 1);
    group = new TCategoryPanelGroup(&window);
    if (panelWidth > 0) group->SetPanelWidth(panelWidth);
    l->addWidget(group);
    for (int p = 0; p < 5; ++p) {
      TCategoryPanel* panel = group->AddPanel(QString("cp%1").arg(p), QString("Panel %1").arg(p));
      auto* v = new QVBoxLayout(panel->Content());
      for (int c = 0; c < 4; ++c) {
        QWidget* w = c % 2 ? static_cast<QWidget*>(new QCheckBox("Check", panel->Content()))
                           : new QPushButton("Button", panel->Content());
        w->setObjectName(QString("c%1%2").arg(p).arg(c));
        v->addWidget(w);
      }
    }
  }
  // A closed panel with a row of three buttons at the style's own widths
  // (wider together than the column) over a number box with a long range.
  TCategoryPanel* addWideRow() {
    TCategoryPanel* panel = group->AddPanel("cpWide", "Wide");
    auto* g = new QGridLayout(panel->Content());
    int column = 0;
    for (const char* caption : {"Zoom In", "Center", "Zoom Out"}) {
      auto* b = new QPushButton(caption, panel->Content());
      b->setObjectName(caption);
      g->addWidget(b, 0, column++);
    }
    auto* box = new QDoubleSpinBox(panel->Content());
    box->setObjectName("edWide");
    box->setRange(-1e9, 1e9);
    box->setSuffix(" dBuV");
    g->addWidget(box, 1, 0, 1, 3);
    panel->SetCollapsed(true);
    return panel;
  }
  void resize(int height) {
    window.resize(600, height);
    window.show();
    settle();
  }
  // A panel that opens or closes asks its column for a new layout through
  // the event queue, one level per round.
  static void settle() {
    for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
  }
  int bar() const { return group->verticalScrollBar()->sizeHint().width(); }

  QWidget window;
  TCategoryPanelGroup* group;
};

// Lower than its panels, the column scrolls: every control keeps its
// height, the panels their width, and the scroll bar stands beside them,
// not over them. Where they fit again (a taller window, panels closed), the
// bar goes and the column is as wide as its panels.
TEST(CategoryPanels, AColumnLowerThanItsPanelsScrollsAndEveryControlKeepsItsHeight) {
  Column c;
  for (int height : {150, 400, 2000}) {
    SCOPED_TRACE(height);
    c.resize(height);
    EXPECT_EQ(test::LowControls(*c.group), std::vector<std::string>{});
    const bool scrolls = height < 2000;
    EXPECT_EQ(c.group->verticalScrollBar()->isVisible(), scrolls);
    EXPECT_EQ(c.group->width(), 190 + (scrolls ? c.bar() : 0));
    EXPECT_EQ(c.group->Body()->width(), 190);
    EXPECT_GE(c.group->viewport()->width(), 190);
  }
  c.resize(400);
  c.group->verticalScrollBar()->setValue(c.group->verticalScrollBar()->maximum());
  c.settle();
  // The last control can be scrolled into sight.
  QWidget* last = c.group->findChild<QWidget*>("c43");
  ASSERT_NE(last, nullptr);
  const QPoint at = last->mapTo(c.group->viewport(), QPoint(0, last->height()));
  EXPECT_LE(at.y(), c.group->viewport()->height());
  for (TCategoryPanel* p : c.group->Panels()) p->SetCollapsed(true);
  c.settle();
  EXPECT_FALSE(c.group->verticalScrollBar()->isVisible());
  EXPECT_EQ(c.group->width(), 190);
  EXPECT_EQ(c.group->Sections(true), 1u);
  EXPECT_TRUE(c.group->ApplySections(0b111111));
  c.settle();
  EXPECT_TRUE(c.group->verticalScrollBar()->isVisible());
  EXPECT_EQ(c.group->width(), 190 + c.bar());
  EXPECT_EQ(test::LowControls(*c.group), std::vector<std::string>{});
}

// Controls wider together than the column's width: the panels take the
// width their controls need instead (whether given a width or not), open
// or closed alike, so that opening a panel never moves the column's edge;
// while they scroll the bar stands beside them, and every control lies
// whole within the room beside it.
TEST(CategoryPanels, PanelsTakeTheWidthTheirControlsNeedBesideTheBar) {
  for (const int given : {190, 0}) {
    SCOPED_TRACE(given);
    Column c(given);
    TCategoryPanel* wide = c.addWideRow();
    c.resize(2000);
    const int need = c.group->ControlsWidth();
    EXPECT_GT(need, 190);
    const int edge = c.group->mapTo(&c.window, QPoint(0, 0)).x();
    wide->SetCollapsed(false);
    for (int height : {2000, 150}) {
      SCOPED_TRACE(height);
      c.resize(height);
      const bool scrolls = height < 2000;
      ASSERT_EQ(c.group->verticalScrollBar()->isVisible(), scrolls);
      EXPECT_EQ(c.group->Body()->width(), need);
      EXPECT_EQ(c.group->width(), need + (scrolls ? c.bar() : 0));
      EXPECT_EQ(c.group->mapTo(&c.window, QPoint(0, 0)).x(), edge - (scrolls ? c.bar() : 0));
      EXPECT_EQ(test::ControlsPastTheViewport(*c.group), std::vector<std::string>{});
      EXPECT_EQ(test::SqueezedControls(*c.group), std::vector<std::string>{});
      EXPECT_EQ(test::LowControls(*c.group), std::vector<std::string>{});
    }
  }
}

// A button made as narrow as its caption still shows it whole, and three
// of them fit a side panel where the style's own widths would not.
TEST(CategoryPanels, AButtonAtItsCaptionWidthShowsItWhole) {
  test::qtApp();
  QWidget row;
  int x = 0;
  for (const char* caption : {"Zoom In", "Center", "Zoom Out", "+", "\u2212", "Set"}) {
    auto* b = new QPushButton(QString::fromUtf8(caption), &row);
    b->setObjectName(caption);
    const int least = ButtonCaptionWidth(*b);
    EXPECT_LT(least, b->sizeHint().width()) << caption;
    b->setGeometry(x, 0, least, b->sizeHint().height());
    x += least;
  }
  EXPECT_EQ(test::SqueezedControls(row), std::vector<std::string>{});
  EXPECT_EQ(test::CutControlTexts(row), std::vector<std::string>{});
  int zoomRow = 0;
  for (const char* caption : {"Zoom In", "Center", "Zoom Out"})
    zoomRow += row.findChild<QWidget*>(caption)->width();
  EXPECT_LT(zoomRow, 190);
}

}  // namespace
