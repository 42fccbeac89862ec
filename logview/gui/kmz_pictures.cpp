/*
 * Makes the pictures a KMZ export embeds. A legend PNG is drawn from a value definition's marks,
 * and named artwork is read from the program's resources. Both are returned as raw bytes.
 */
#include "logview/gui/kmz_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include "data/meters/gradient.h"
#include "ui/controls/gradient_paint.h"

namespace zk::logview {

namespace {

std::vector<uint8_t> bytesOf(const QByteArray& a) { return std::vector<uint8_t>(a.begin(), a.end()); }

}  // namespace

QImage KmzLegendImage(const TVisualValueB& definition) {
  TGradient g;
  g.SetValueModifier(1.0);
  g.SetSteps(64);
  // Each mark pairs a value with its colour at the same index.
  for (size_t i = 0; i < definition.Marks(); ++i) g.AddPoint(definition.ValMark[i], definition.ColMark[i]);
  // Bit 0 of Flags chooses the striped look.
  g.SetStriped((definition.Flags & 1) != 0);
  g.Invalidate();
  QImage img(kKmzLegendWidth, kKmzLegendHeight, QImage::Format_RGB888);
  img.fill(Qt::white);
  QPainter p(&img);
  const int w = img.width(), h = img.height();
  // The colour bar fills the top 33 pixels with a 2-pixel margin on each side; the legend text
  // starts at y 37 and stops 2 pixels above the bottom.
  ui::DrawGradientA(g, p, QRect(2, 0, w - 4, 33));
  ui::DrawGradientLegend(g, p, QRect(2, 37, w - 4, h - 2 - 37));
  return img;
}

std::vector<uint8_t> TKmzPictures::LegendPng(const TVisualValueB& definition) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  KmzLegendImage(definition).save(&buf, "PNG");
  return bytesOf(bytes);
}

std::vector<uint8_t> TKmzPictures::Picture(const std::string& resource) {
  QFile f(QStringLiteral(":/zk/artwork/") + QString::fromStdString(resource));
  // A missing resource yields an empty vector rather than an error.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return bytesOf(f.readAll());
}

}  // namespace zk::logview
