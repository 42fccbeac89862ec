#pragma once
// A picture of an edit dialog with its error balloon, as they would sit on a
// screen: the balloon is a window of its own, so a grab of the dialog alone
// leaves it out.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include "ui/controls/balloon.h"
#include "ui/dialogs/custom_edit_form.h"

namespace zk::test {

inline QImage EditFormScreenImage(ui::TCustomEditForm& f) {
  QRect area = f.frameGeometry();
  ui::TBalloon* b = f.Balloon();
  if (b->isVisible()) area = area.united(b->geometry());
  QImage img(area.size(), QImage::Format_ARGB32);
  img.fill(QColor(58, 110, 165));
  QPainter p(&img);
  p.drawImage(f.geometry().topLeft() - area.topLeft(), f.grab().toImage());
  if (b->isVisible()) p.drawImage(b->geometry().topLeft() - area.topLeft(), b->grab().toImage());
  return img;
}

}  // namespace zk::test
