/*
 * Keeps a list of equally sized images cut from strips. addMasked splits a strip into cells, makes
 * mask-coloured pixels transparent and emits changed(). AddPngStripImage first copies a run of
 * cells out of a larger picture onto a mask-filled bitmap.
 */
#include "ui/image_list.h"

#include <QPainter>

namespace zk::ui {

void ImageList::clear() {
  if (images_.empty()) return;
  images_.clear();
  emit changed();
}

int ImageList::addMasked(const QImage& strip, QColor maskColor) {
  if (width_ <= 0 || height_ <= 0) return -1;
  // Partial cells are dropped: a 50-pixel strip cut into 16-pixel cells gives 3 images.
  const int cells = strip.width() / width_;
  if (cells <= 0 || strip.height() < height_) return -1;
  const QImage src = strip.convertToFormat(QImage::Format_ARGB32);
  const QRgb mask = maskColor.rgb();
  const bool masked = maskColor.isValid();
  const int first = count();
  for (int c = 0; c < cells; ++c) {
    QImage cell = src.copy(c * width_, 0, width_, height_);
    for (int y = 0; masked && y < cell.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
      for (int x = 0; x < cell.width(); ++x)
        if ((line[x] | 0xFF000000u) == mask && qAlpha(line[x]) == 255) line[x] = 0;
    }
    images_.push_back(std::move(cell));
  }
  emit changed();
  return first;
}

int AddPngStripImage(const QImage& png, QPoint origin, int count, ImageList& list, QColor maskColor) {
  if (count <= 0 || list.width() <= 0 || list.height() <= 0) return -1;
  QImage strip(list.width() * count, list.height(), QImage::Format_ARGB32);
  // Areas that the picture does not cover keep the mask colour and so end up transparent.
  strip.fill(maskColor.isValid() ? maskColor.rgb() : qRgb(0, 0, 0));
  {
    QPainter p(&strip);
    // The source rectangle starts at origin and has the strip's size, so count cells are taken
    // running to the right.
    p.drawImage(QPoint(0, 0), png, QRect(origin, strip.size()));
  }
  return list.addMasked(strip, maskColor);
}

}  // namespace zk::ui
