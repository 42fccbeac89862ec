/*
 * Builds a window whose only content is a label saying the main window is not available, titled
 * with the version text, and runs the event loop while it is open; because quitting on the last
 * closed window is set, closing it ends the program.
 */
#include "app/start_window.h"

#include <QLabel>

#include "core/version_config.h"

namespace zk::app {

std::unique_ptr<QMainWindow> createStartWindow() {
  auto window = std::make_unique<QMainWindow>();
  window->setObjectName("MainWindow");
  window->setWindowTitle(QString("FM reception measurement %1").arg(ZK_VERSION_TEXT));
  auto* label =
      new QLabel("The measurement receiver core is being built; the main window is not available yet.");
  label->setObjectName("PlaceholderLabel");
  label->setMargin(24);
  window->setCentralWidget(label);
  window->resize(640, 200);
  return window;
}

int runProgram(QApplication& app) {
  QApplication::setApplicationName("ZK2");
  QApplication::setApplicationVersion(ZK_VERSION_TEXT);
  QApplication::setQuitOnLastWindowClosed(true);
  auto window = createStartWindow();
  window->show();
  return app.exec();
}

}  // namespace zk::app
