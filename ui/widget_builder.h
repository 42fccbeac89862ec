#pragma once
// Every control is created under its parent and named at once, so tests and
// the layout code can find it by its control name.
#include <QString>
#include <QWidget>
#include <utility>

namespace zk::ui {

// new W(args..., parent), named `name`.
template <class W, class... Args>
W* MakeNamed(QWidget* parent, const char* name, Args&&... args) {
  auto* w = new W(std::forward<Args>(args)..., parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace zk::ui
