#pragma once
// Shared pieces of the own-controls tests: an image list whose pictures tell
// their index by colour, and mouse events sent straight to a widget.
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <memory>

#include "ui/image_list.h"

namespace zk::test {

// The colour of picture i: red carries the index.
inline QRgb IndexColour(int i) { return qRgb(i, 0x40, 0xC0); }
inline constexpr QRgb kKeyColour = 0xFFFF00FFu;  // every picture's top-left pixel

// count pictures of w x h, each filled with IndexColour(i) except its
// top-left pixel, which is kKeyColour.
inline std::unique_ptr<zk::ui::ImageList> IndexedList(int count, int w = 16, int h = 16) {
  auto list = std::make_unique<zk::ui::ImageList>(w, h);
  QImage strip(w * count, h, QImage::Format_ARGB32);
  for (int i = 0; i < count; ++i)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        strip.setPixel(i * w + x, y, x == 0 && y == 0 ? kKeyColour : IndexColour(i));
  list->addMasked(strip, QColor());
  return list;
}

// The index a picture shows at p, or -1 when it is not a list colour.
inline int IndexAt(const QImage& img, QPoint p) {
  const QRgb c = img.pixel(p);
  if (qGreen(c) != 0x40 || qBlue(c) != 0xC0) return -1;
  return qRed(c);
}

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons buttons = Qt::LeftButton) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace zk::test
