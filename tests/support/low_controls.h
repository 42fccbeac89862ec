#pragma once
// Controls a layout gave less height than they ask for (their size hint, or
// their own greatest height where that is less): what a column of controls
// in too little room does to them instead of scrolling. A geometry check.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "support/shown_widgets.h"

namespace zk::test {

// One line per shown control under top that is lower than it asks to be.
inline std::vector<std::string> LowControls(QWidget& top) {
  std::vector<std::string> out;
  for (const QWidget* w : top.findChildren<QWidget*>()) {
    if (!qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QComboBox*>(w) &&
        !qobject_cast<const QAbstractSpinBox*>(w) && !qobject_cast<const QLabel*>(w))
      continue;
    if (!Shown(w, &top)) continue;
    const int asks = std::min(w->sizeHint().height(), w->maximumHeight());
    if (w->height() < asks)
      out.push_back(Name(w) + " is " + std::to_string(w->height()) + " high, asks " + std::to_string(asks));
  }
  return out;
}

}  // namespace zk::test
