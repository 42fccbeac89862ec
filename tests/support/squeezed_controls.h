#pragma once
// Controls a layout gave less room than they need to show their text whole
// (a button, drop-down, spin box or label narrower than its own smallest
// size), and shown controls of one panel that lie over each other: what a
// row of controls too long for its window does to them. A geometry check.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <string>
#include <vector>

#include "support/shown_widgets.h"

namespace zk::test {

namespace squeezed_detail {

// The width a control needs: a push button its text and icon with a little
// frame (its size hint holds the style's wider default), the others their
// smallest size.
inline int Need(const QWidget* w) {
  if (const auto* b = qobject_cast<const QPushButton*>(w)) {
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    return b->fontMetrics().horizontalAdvance(b->text()) + icon + 6;
  }
  return w->minimumSizeHint().width();
}

inline bool Checked(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLabel*>(w);
}

}  // namespace squeezed_detail

// One line per control narrower than its smallest size, and per pair of
// controls that overlap in top's coordinates.
inline std::vector<std::string> SqueezedControls(QWidget& top) {
  using namespace squeezed_detail;
  std::vector<std::string> out;
  std::vector<std::pair<const QWidget*, QRect>> placed;
  for (const QWidget* w : top.findChildren<QWidget*>()) {
    if (!Checked(w) || !Shown(w, &top)) continue;
    const int need = Need(w);
    if (w->width() < need)
      out.push_back(NameAndText(w) + " is " + std::to_string(w->width()) + " wide, needs " + std::to_string(need));
    placed.emplace_back(w, QRect(w->mapTo(&top, QPoint(0, 0)), w->size()));
  }
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t k = 0; k < i; ++k) {
      // A control inside another (a spin box's own line edit) is no overlap.
      if (placed[i].first->isAncestorOf(placed[k].first) || placed[k].first->isAncestorOf(placed[i].first))
        continue;
      if (placed[i].second.intersects(placed[k].second))
        out.push_back(NameAndText(placed[i].first) + " lies over " + NameAndText(placed[k].first));
    }
  return out;
}

}  // namespace zk::test
