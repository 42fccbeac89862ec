#pragma once
// Controls a scroll area that does not scroll sideways runs past the right
// (or left) edge of its viewport: under its vertical scroll bar or beyond
// the area's edge, where no user reaches them. What a column of panels
// wider than the room its scroll bar leaves does to its controls. A
// geometry check.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <string>
#include <vector>

#include "support/shown_widgets.h"

namespace zk::test {

namespace past_detail {

inline bool IsControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLabel*>(w) ||
         qobject_cast<const QLineEdit*>(w);
}

// What a user sees as one thing: a control, or a widget that holds no
// shown widget (a colour scale, a picture). The parts of a control (a spin
// box's entry) go with it.
inline bool Seen(const QWidget* w, const QWidget* area) {
  for (const QWidget* p = w->parentWidget(); p && p != area; p = p->parentWidget())
    if (IsControl(p)) return false;
  if (IsControl(w)) return true;
  for (const QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!c->isHidden() && !c->isWindow()) return false;
  return true;
}

}  // namespace past_detail

// One line per shown control (or leaf widget) under a scroll area in top
// (top itself included) that shows no sideways scroll bar, whose left or
// right edge lies outside the area's viewport: "NAME [TEXT] spans L..R of
// a viewport W wide".
inline std::vector<std::string> ControlsPastTheViewport(QWidget& top) {
  using namespace past_detail;
  std::vector<std::string> out;
  QList<QScrollArea*> areas = top.findChildren<QScrollArea*>();
  if (auto* self = qobject_cast<QScrollArea*>(&top)) areas.prepend(self);
  for (QScrollArea* area : areas) {
    QWidget* body = area->widget();
    if (!body || !Shown(area, &top) || area->horizontalScrollBar()->isVisible()) continue;
    const int room = area->viewport()->width();
    for (const QWidget* w : body->findChildren<QWidget*>()) {
      if (w->isWindow() || !Shown(w, body) || !Seen(w, body) || w->width() <= 0) continue;
      const int left = w->mapTo(area->viewport(), QPoint(0, 0)).x(), right = left + w->width();
      if (left < 0 || right > room)
        out.push_back(NameAndText(w) + " spans " + std::to_string(left) + ".." + std::to_string(right) +
                      " of a viewport " + std::to_string(room) + " wide");
    }
  }
  return out;
}

}  // namespace zk::test
