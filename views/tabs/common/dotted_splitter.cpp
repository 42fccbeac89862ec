/*
 * Gives the splitter a handle that draws a 1 px black dotted line through its middle.
 */
#include "views/tabs/common/dotted_splitter.h"

#include <QPainter>
#include <QSplitterHandle>

namespace zk::views {

namespace {

class DottedHandle final : public QSplitterHandle {
 public:
  using QSplitterHandle::QSplitterHandle;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // A vertical splitter stacks its widgets, so the line runs across at half the handle's height.
    if (orientation() == Qt::Vertical)
      p.drawLine(0, height() / 2, width(), height() / 2);
    else
      p.drawLine(width() / 2, 0, width() / 2, height());
  }
};

}  // namespace

QSplitterHandle* TDottedSplitter::createHandle() { return new DottedHandle(orientation(), this); }

}  // namespace zk::views
