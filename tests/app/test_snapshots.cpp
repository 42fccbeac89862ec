#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QAction>
#include <QTabWidget>
#include <QTableWidget>
#include <QCursor>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>

#include "app/logo.h"
#include "app/core/view_slots.h"
#include "app/main_form.h"
#include "app/mini_views.h"
#include "app/splash.h"
#include "offline_window.h"
#include "support/clipped_texts.h"
#include "support/qt_app.h"
#include "support/snapshot.h"

namespace {

using namespace zk;
using namespace zk::app;

struct Window : zk::test::TOfflineWindow {
  explicit Window(TSplash* splash = nullptr)
      : TOfflineWindow([splash](TMainFormOptions& o) { o.splash = splash; },
                       [](TMainForm& f) { f.resize(1100, 760); }) {}
};

TEST(Snapshots, MainWindowPagesDebugPanelAndAlertPanel) {
  zk::test::qtApp();
  Window w;
  TMainForm& f = *w.form;
  f.SetStatusPanelText(2, "FW: 1.4.2");
  f.SetStatusPanelText(3, "SN: ZK2-000123");
  f.SetStatusPanelText(6, "!color:0000FFCal: DEFAULT");
  // The debug panel opens on the access code only.
  EXPECT_FALSE(f.DebugPanel()->isVisible());
  for (int k : {int(Qt::Key_Control), int(Qt::Key_Shift), int(Qt::Key_Z)}) f.AccessKeyDown(k);
  EXPECT_FALSE(f.DebugPanel()->isVisible());
  f.AccessKeyDown(Qt::Key_K);
  EXPECT_TRUE(f.DebugPanel()->isVisible());
  f.ShowDebugRows({{"CONN.BUFF", "Used=007, Mem=2048[2.0 k], Free=003, Discarded=000"},
                   {"PACKETS", "1234"},
                   {"DSRA.PLAY", "128000 (1.00 sec)"}});
  EXPECT_EQ(f.DebugPanel()->findChild<QTableWidget*>("VLE1")->rowCount(), 3);
  zk::test::saveSnapshot(f, "app", "main_compact_debug");
  f.AccessKeyUp();
  f.DebugPanel()->findChild<QWidget*>("Button1")->setProperty("visible", true);
  QMetaObject::invokeMethod(f.DebugPanel()->findChild<QObject*>("Button1"), "click");
  EXPECT_FALSE(f.DebugPanel()->isVisible());

  QTabWidget* pages = f.Pages();
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    QApplication::processEvents();
    EXPECT_EQ(f.findChild<QWidget*>("MainScrollBox")->isVisible(), i == 0) << i;
    zk::test::saveSnapshot(
        f, "app", "main_page_" + std::to_string(i) + "_" + pages->widget(i)->objectName().toStdString());
  }
  pages->setCurrentIndex(0);

  // The alert panel: centred, blinking in both colours.
  f.SetAlertPanel("RF Level is too LOW!", true);
  QLabel* alert = f.AlertPanel();
  f.AlertTick(QPoint(-1000, -1000));
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->pos(), QPoint((f.width() - 350) / 2, (f.height() - 150) / 2));
  zk::test::saveSnapshot(f, "app", "alert_red");
  f.AlertTick(QPoint(-1000, -1000));
  zk::test::saveSnapshot(f, "app", "alert_yellow");
  // A pointer resting on the panel hides it four ticks of five.
  const QPoint inside = alert->mapToGlobal(QPoint(10, 10));
  int shown = 0;
  for (int i = 0; i < 5; ++i) {
    f.AlertTick(inside);
    shown += alert->isVisible();
  }
  EXPECT_EQ(shown, 1);
  f.SetAlertPanel("", false);
  EXPECT_FALSE(alert->isVisible());
}

// The core enables the panel with every signal-quality record below the
// level, about every 180 ms. Its 500 ms tick must come all the same: the
// panel shows and blinks in both colours, a pointer resting on it hides it,
// and a good level takes it away.
TEST(AlertPanel, BlinksWhileEveryRecordEnablesItAgain) {
  zk::test::qtApp();
  Window w;
  TMainForm& f = *w.form;
  f.show();
  QLabel* alert = f.AlertPanel();
  QCursor::setPos(f.mapToGlobal(QPoint(5, f.height() - 5)));
  bool enabled = true;
  QTimer records;
  records.setInterval(180);
  QObject::connect(&records, &QTimer::timeout, [&] {
    f.SetAlertPanel(enabled ? "RF Level is too LOW!" : "", enabled);
  });
  records.start();
  // Runs the event loop until seen() holds, for at most ten seconds.
  auto waitFor = [](const std::function<bool()>& seen) {
    QElapsedTimer t;
    t.start();
    while (!seen() && t.elapsed() < 10000) QTest::qWait(10);
    return seen();
  };
  std::set<QString> colours;
  EXPECT_TRUE(waitFor([&] {
    if (!alert->isHidden()) colours.insert(alert->styleSheet());
    return colours.size() == 2;
  })) << "the panel never showed both colours";
  EXPECT_EQ(alert->text(), "RF Level is too LOW!");

  QCursor::setPos(alert->mapToGlobal(alert->rect().center()));
  EXPECT_TRUE(waitFor([&] { return alert->isHidden(); })) << "a pointer resting on the panel did not hide it";
  // Every fifth tick shows it again, so it cannot be lost under the pointer.
  EXPECT_TRUE(waitFor([&] { return !alert->isHidden(); }));

  enabled = false;
  EXPECT_TRUE(waitFor([&] { return alert->isHidden(); }));
  records.stop();
  QTest::qWait(600);
  EXPECT_TRUE(alert->isHidden());
}

TEST(Snapshots, SplashWithProgressAndTheAboutBox) {
  zk::test::qtApp();
  TSplash s;
  s.CreateSplash(AboutPicture());
  s.SetText("Open Modules");
  s.SetY(240);
  s.AddBottomLabel("Software Version: 1.0.0.0 x64", 300);
  s.SetProgressText(" [Database]");
  for (int i = 0; i < 40; ++i) s.DoProgress(1, false);
  zk::test::saveSnapshot(s, "app", "splash_progress");
  for (int i = 0; i < 60; ++i) s.DoProgress(1, false);
  EXPECT_EQ(s.Progress(), 0);  // wraps at 100
  s.SetText("");
  s.StopProgress();
  EXPECT_FALSE(s.ProgressVisible());
  EXPECT_TRUE(s.ProgressText().isEmpty());

  Window w;
  QDialog* about = w.form->AboutBox();
  EXPECT_EQ(about, w.form->AboutBox());  // built once
  auto* version = about->findChild<QLabel*>("lbVersion");
  auto* address = about->findChild<QLabel*>("lbAddress");
  auto* ok = about->findChild<QWidget*>("btnOK");
  ASSERT_TRUE(version && address && ok);
  // Rows stack upwards from the bottom: the version on top, the address last.
  EXPECT_LT(version->y(), address->y());
  EXPECT_EQ(address->y() + address->height(), about->height() - 15);
  EXPECT_EQ(ok->x() + ok->width(), about->width() - 15);
  EXPECT_EQ(about->findChild<QLabel*>("lbWebLink")->y(), about->findChild<QLabel*>("lbWeb")->y());
  zk::test::saveSnapshot(*about, "app", "about_box");
}

// Each screen layout, chosen from the Layouts menu, sizes the window as it
// says and fills the layout surface to the pixel: no scroll bar comes up,
// every window of the layout lies on the surface in view, and the loudness
// window at the right edge of the wide layouts shows its values whole.
TEST(ScreenLayouts, FillTheSurfaceWithoutScrollBars) {
  zk::test::qtApp();
  const zk::test::TOfflineWindow window([](TMainFormOptions& o) { AddMiniViews(o.views); });
  TMainForm& f = *window.form;
  auto* box = f.findChild<QScrollArea*>("MainScrollBox");
  ASSERT_NE(box, nullptr);
  QStringList layouts;  // applying one rebuilds the menu's actions
  for (QAction* a : f.findChildren<QAction*>())
    if (a->objectName().startsWith("acLayout")) layouts << a->objectName();
  ASSERT_GE(layouts.size(), 8);
  for (const QString& name : layouts) {
    QAction* a = f.findChild<QAction*>(name);
    ASSERT_NE(a, nullptr) << name.toStdString();
    const std::string title = a->text().toStdString();
    a->trigger();
    QApplication::processEvents();
    SCOPED_TRACE(title);
    EXPECT_FALSE(box->verticalScrollBar()->isVisible());
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    const QRect view = box->viewport()->rect();
    for (const TMiniCreation& m : kMiniCreationOrder) {
      QWidget* w = f.ViewOf(m.slot);
      if (!w || w->isHidden()) continue;
      const QRect on(w->mapTo(box->viewport(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(view.contains(on)) << m.caption << " at " << on.x() << "," << on.y() << " " << on.width() << "x"
                                     << on.height() << " on " << view.width() << "x" << view.height();
    }
    QWidget* loud = f.ViewOf(smLoudness);
    ASSERT_NE(loud, nullptr);
    for (const char* v : {"lbLoudL", "lbLoudS", "lbLoudM"}) {
      const QWidget* l = loud->findChild<QWidget*>(v);
      ASSERT_NE(l, nullptr) << v;
      EXPECT_TRUE(view.contains(QRect(l->mapTo(box->viewport(), QPoint(0, 0)), l->size()))) << v;
    }
    EXPECT_TRUE(zk::test::ClippedTexts(*loud).empty()) << ::testing::PrintToString(zk::test::ClippedTexts(*loud));
    if (title == "1600 x 1024") {
      // The loudness window with the surface's right edge beside it.
      const QPoint at = loud->mapTo(box->viewport(), QPoint(0, 0));
      const QRect around(at.x() - 8, 0, view.width() - at.x() + 8, at.y() + loud->height() + 8);
      zk::test::saveSnapshot(box->viewport()->grab(around).toImage(), "mini", "loudness_compact");
    }
  }
}

}  // namespace
