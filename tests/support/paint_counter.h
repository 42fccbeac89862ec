#pragma once
// Counts the paint events a widget gets (install it as the widget's event filter).
#include <QEvent>
#include <QObject>

namespace zk::test {

struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace zk::test
