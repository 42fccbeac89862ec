#pragma once
// The one QApplication of a Qt test executable, made on first use (the test
// main has already chosen the offscreen platform). It is never destroyed: as a
// static it would go after Qt's own globals and crash the exit.
#include <QApplication>

namespace zk::test {

inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "zk-tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
  }
  return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// A base listed before a fixture's widget members, so that the application
// exists before they are made.
struct QtAppFirst {
  QtAppFirst() { qtApp(); }
};

}  // namespace zk::test
