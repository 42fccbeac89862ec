#pragma once
// Every control is created under its parent and named at once, so tests and
// the layout code can find it by its control name.
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <utility>

#include "ui/control_walk.h"

namespace zk::ui {

// new W(args..., parent), named `name`.
template <class W, class... Args>
W* MakeNamed(QWidget* parent, const char* name, Args&&... args) {
  auto* w = new W(std::forward<Args>(args)..., parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// A named push button; a non-zero tag is what the tab's command handler
// tells its buttons apart by.
inline QPushButton* MakeTaggedButton(QWidget* parent, const char* name, const QString& text, int tag = 0) {
  auto* b = MakeNamed<QPushButton>(parent, name, text);
  if (tag) SetTag(b, tag);
  return b;
}

}  // namespace zk::ui
