#include "ui/smdi/layout_surface.h"

#include <QScrollArea>

namespace zk::ui {

TLayoutSurface::TLayoutSurface(QWidget* parent) : QWidget(parent) {
  setObjectName("LayoutSurface");
  setAutoFillBackground(true);
}

QScrollArea* TLayoutSurface::CreateScrollBox(QWidget* parent, TLayoutSurface** surface) {
  auto* box = new QScrollArea(parent);
  // The screen layouts fill the surface to the pixel: a frame around it
  // would push their last row under a scroll bar, and that bar their right
  // column under the other.
  box->setFrameShape(QFrame::NoFrame);
  auto* s = new TLayoutSurface;
  box->setWidgetResizable(true);
  box->setWidget(s);
  if (surface) *surface = s;
  return box;
}

QSize TLayoutSurface::ChildrenExtent() const {
  int r = 0, b = 0;
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow() || w->isHidden()) continue;
    const QRect g = w->geometry();
    r = std::max(r, g.x() + g.width());
    b = std::max(b, g.y() + g.height());
  }
  return QSize(r, b);
}

void TLayoutSurface::UpdateExtent() {
  const QSize e = ChildrenExtent();
  if (minimumSize() != e) setMinimumSize(e);
  updateGeometry();
}

}  // namespace zk::ui
