#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "core/version_config.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZK2");
  QApplication::setApplicationVersion(ZK_VERSION_TEXT);

  // Until the main window exists this minimal window shows that the stack works.
  QMainWindow window;
  window.setObjectName("MainWindow");
  window.setWindowTitle(QString("FM reception measurement %1").arg(ZK_VERSION_TEXT));
  auto* label = new QLabel("The measurement receiver core is being built; the main window is not available yet.");
  label->setObjectName("PlaceholderLabel");
  label->setMargin(24);
  window.setCentralWidget(label);
  window.resize(640, 200);
  window.show();
  return app.exec();
}
