#pragma once
// What the finders of faults a user sees (clipped_texts.h, view_faults.h,
// squeezed_controls.h, low_controls.h, window_texts.h) ask of every widget
// alike: whether it shows along with the widget they check, and how a
// fault names it.
#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <string>

namespace zk::test {

// Shown whenever top is: nothing between them (the widget included) is
// hidden.
inline bool Shown(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w; p && p != top; p = p->parentWidget())
    if (p->isHidden()) return false;
  return true;
}

// The widget's object name, or its class where it has none.
inline std::string Name(const QWidget* w) {
  return w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString();
}

// The name with the text a label or a button shows, the way a user tells
// controls of one name apart.
inline std::string NameAndText(const QWidget* w) {
  const QString text = qobject_cast<const QLabel*>(w)            ? static_cast<const QLabel*>(w)->text()
                       : qobject_cast<const QAbstractButton*>(w) ? static_cast<const QAbstractButton*>(w)->text()
                                                                  : QString();
  return Name(w) + (text.isEmpty() ? std::string() : " \"" + text.toStdString() + "\"");
}

}  // namespace zk::test
