// The side panel column: panels that collapse and expand, their sections
// word, and a column lower than its open panels that scrolls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "support/low_controls.h"
#include "support/qt_app.h"
#include "ui/controls/category_panels.h"

namespace {

using namespace zk;
using namespace zk::ui;

// A window with a chart's room at the left and the column at the right:
// five panels of four controls each, all open.
struct Column : test::QtAppFirst {
  Column() {
    auto* l = new QHBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QWidget(&window), 1);
    group = new TCategoryPanelGroup(&window);
    group->SetPanelWidth(190);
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

}  // namespace
