#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "app/start_window.h"
#include "support/qt_app.h"

namespace {

// The program's start-up path opens its window and ends cleanly, with exit
// code 0, when that window is closed.
TEST(ProgramStart, OpensItsWindowAndExitsWhenClosed) {
  QApplication& app = zk::test::qtApp();
  QPointer<QMainWindow> seen;
  bool wasVisible = false;
  QString text;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "MainWindow") seen = qobject_cast<QMainWindow*>(w);
    if (!seen) return;
    wasVisible = seen->isVisible();
    if (auto* label = seen->findChild<QLabel*>("PlaceholderLabel")) text = label->text();
    seen->close();
  });
  // Watchdog only: a window that never appears must not hang the suite.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&app] { app.exit(99); });
  watchdog.start(20000);

  const int rc = zk::app::runProgram(app);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(wasVisible);
  EXPECT_FALSE(text.isEmpty());
  EXPECT_TRUE(seen.isNull());  // the window was destroyed on the way out
  EXPECT_EQ(QApplication::applicationName(), "ZK2");
}

}  // namespace
