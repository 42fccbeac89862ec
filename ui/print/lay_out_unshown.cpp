#include "ui/print/lay_out_unshown.h"

#include <QCoreApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QWidget>

namespace zk::ui {

namespace {

// The place of a page that its stack does not show: the one the stack gives
// the page it shows.
QRect stackPageArea(const QWidget& stack) { return stack.contentsRect(); }

// What Qt does for a widget when it is first shown, without showing it: the
// resize it has not been told about yet, then its layout, top down. Widgets
// that place their children themselves (a tab widget its pages) do that
// only while they are visible, so each one counts as visible during its
// turn, as Qt itself does when it renders a widget that was never shown.
void layOutTree(QWidget* w) {
  const bool wasVisible = w->testAttribute(Qt::WA_WState_Visible);
  w->setAttribute(Qt::WA_WState_Visible, true);
  if (w->testAttribute(Qt::WA_PendingResizeEvent)) {
    w->setAttribute(Qt::WA_PendingResizeEvent, false);
    QResizeEvent resize(w->size(), QSize());
    QCoreApplication::sendEvent(w, &resize);
  }
  QLayout* layout = w->layout();
  if (layout) layout->activate();
  const bool isStack = qobject_cast<QStackedLayout*>(layout) != nullptr;
  for (QObject* o : w->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child || child->isWindow()) continue;
    if (child->isHidden()) {
      // The pages of a stack that are not shown are printed too; any other
      // widget hidden on purpose shows nothing.
      if (!isStack || layout->indexOf(child) < 0) continue;
      child->setGeometry(stackPageArea(*w));
    }
    layOutTree(child);
  }
  w->setAttribute(Qt::WA_WState_Visible, wasVisible);
}

}  // namespace

void LayOutUnshown(QWidget* widget) {
  if (!widget || widget->isVisible()) return;
  QWidget* top = widget;
  while (!top->isWindow() && top->parentWidget() && !top->parentWidget()->isVisible()) top = top->parentWidget();
  QWidget* parent = top->isWindow() ? nullptr : top->parentWidget();
  if (parent && parent->layout()) {
    if (qobject_cast<QStackedLayout*>(parent->layout()))
      top->setGeometry(stackPageArea(*parent));
    else
      parent->layout()->activate();
  }
  layOutTree(top);
}

}  // namespace zk::ui
