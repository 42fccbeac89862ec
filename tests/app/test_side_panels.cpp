// The side panel columns of every tab (band scan, band compare, graphs,
// MPX, FFT, oscilloscope, stereo quality, the log viewer's GPS View ...) in
// the main window at the room of a 1024 x 700 and a 1600 x 1000 screen,
// each with every panel open: a column lower than its panels scrolls, and
// then its controls stay in the room beside the scroll bar, whole (their
// least width, their height, their texts).
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <string>
#include <vector>

#include "app/tab_views.h"
#include "offline_window.h"
#include "support/clipped_texts.h"
#include "support/low_controls.h"
#include "support/past_the_viewport.h"
#include "support/qt_app.h"
#include "support/squeezed_controls.h"
#include "ui/controls/category_panels.h"

namespace {

using namespace zk;
using namespace zk::app;

// Makes the pages that hold w the current ones of their tab controls.
void BringForward(QWidget* w) {
  for (QWidget* page = w; page && page->parentWidget(); page = page->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    if (!stack) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
      tabs->setCurrentWidget(page);
    else
      stack->setCurrentWidget(page);
  }
}

// A panel that opens asks its column for a new layout through the event
// queue, one level per round.
void Settle() {
  for (int round = 0; round < 4; ++round) QApplication::processEvents();
}

std::string Where(QWidget* group) {
  std::string s = group->objectName().toStdString();
  for (QWidget* p = group->parentWidget(); p; p = p->parentWidget())
    if (!p->objectName().isEmpty()) s = p->objectName().toStdString() + "/" + s;
  return s;
}

TEST(SidePanels, AScrollingColumnKeepsEveryControlBesideItsBar) {
  zk::test::qtApp();
  const zk::test::TOfflineWindow window([](TMainFormOptions& o) { AddTabViews(o.views); });
  TMainForm* form = window.form.get();
  form->show();
  Settle();
  const QList<ui::TCategoryPanelGroup*> groups = form->findChildren<ui::TCategoryPanelGroup*>();
  ASSERT_GE(groups.size(), 8);
  // The main window's frame within each screen (title bar and borders).
  for (const QSize size : {QSize(1024, 670), QSize(1600, 970)}) {
    SCOPED_TRACE(size.width());
    form->resize(size);
    int scrolled = 0;
    for (ui::TCategoryPanelGroup* group : groups) {
      BringForward(group);
      const uint32_t all = (2u << group->Panels().size()) - 1;
      group->ApplySections(all);
      Settle();
      SCOPED_TRACE(Where(group));
      ASSERT_TRUE(group->isVisible());
      if (group->verticalScrollBar()->isVisible()) ++scrolled;
      EXPECT_EQ(zk::test::ControlsPastTheViewport(*group), std::vector<std::string>{});
      EXPECT_EQ(zk::test::SqueezedControls(*group), std::vector<std::string>{});
      EXPECT_EQ(zk::test::LowControls(*group), std::vector<std::string>{});
      EXPECT_EQ(zk::test::CutControlTexts(*group), std::vector<std::string>{});
      EXPECT_EQ(zk::test::ClippedTexts(*group), std::vector<std::string>{});
    }
    // The small screen is too low for some columns with all their panels open.
    if (size.width() == 1024) {
      EXPECT_GT(scrolled, 0);
    }
  }
}

}  // namespace
