/*
 * Places and draws the program's logos. LogoRect sizes a picture by a stretch kind, with Fit
 * keeping the picture's aspect ratio, then moves the result to one of five spots in the target.
 * DrawVectorLogo paints the logo in the design space of kVectorLogoSize, scaled onto any
 * rectangle, and RenderVectorLogo and AboutPicture turn that drawing into images.
 */
#include "app/logo.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <cmath>

namespace zk::app {

namespace {

// Nearest whole number, halves to the even one.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The picture's shape fitted into w x h, keeping its aspect ratio; nothing
// when a side it divides by is zero.
bool Fit(QSize picture, int w, int h, QRect& r) {
  // On false r is left as the caller had it, so LogoRect then keeps the picture's own size.
  if (picture.width() == 0 || picture.height() == 0 || h == 0) return false;
  const double aspect = double(picture.width()) / picture.height();
  // The side that limits first wins: a 240 x 80 picture (aspect 3) fitted into 200 x 100 would
  // need 300 at full height, more than 200, so r becomes 200 x 67.
  if (w < RoundEven(h * aspect))
    r = QRect(0, 0, w, RoundEven(w / aspect));
  else
    r = QRect(0, 0, RoundEven(h * aspect), h);
  return true;
}

}  // namespace

QRect LogoRect(QSize pictureSize, const QRect& target, int alignType, int stretchType, const QRect& padding,
               const QRect& stretch) {
  QRect r(0, 0, pictureSize.width(), pictureSize.height());
  // Kinds 3 and 4 read stretch's width and height as percents of the target, with integer
  // division: a 400-wide target at 50 gives 200.
  const int scaledW = target.width() * stretch.width() / 100;
  const int scaledH = target.height() * stretch.height() / 100;
  switch (stretchType) {
    case 1:
      // Kind 1 keeps stretch's position too, so the alignment offset below is added to it.
      r = stretch;
      break;
    case 2:
      Fit(pictureSize, stretch.width(), stretch.height(), r);
      break;
    case 3:
      r = QRect(0, 0, scaledW, scaledH);
      break;
    case 4:
      Fit(pictureSize, scaledW, scaledH, r);
      break;
    default:
      break;
  }
  const int tRight = target.x() + target.width();
  const int tBottom = target.y() + target.height();
  int dx = 0, dy = 0;
  switch (alignType) {
    case 0:
      dx = target.x() + padding.left();
      dy = target.y() + padding.top();
      break;
    case 1:
      dx = tRight - r.width() - padding.right();
      dy = target.y() + padding.top();
      break;
    case 2:
      dx = target.x() + padding.left();
      dy = tBottom - r.height() - padding.bottom();
      break;
    case 3:
      dx = tRight - r.width() - padding.right();
      dy = tBottom - r.height() - padding.bottom();
      break;
    case 4:
      // Centring ignores padding: a 200 x 67 rectangle in a 400 x 200 target at the origin lands
      // at 100, 66.
      dx = target.x() + (target.width() - r.width()) / 2;
      dy = target.y() + (target.height() - r.height()) / 2;
      break;
    default:
      break;
  }
  r.translate(dx, dy);
  return r;
}

void DrawVectorLogo(QPainter& p, const QRectF& r) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.translate(r.topLeft());
  p.scale(r.width() / kVectorLogoSize.width(), r.height() / kVectorLogoSize.height());
  // A carrier wave through a ring, and the name beside it.
  QPainterPath ring;
  // Both circles sit in one path, and its default odd-even fill leaves the inner one as a hole,
  // which gives the ring.
  ring.addEllipse(QPointF(40, 40), 34, 34);
  ring.addEllipse(QPointF(40, 40), 26, 26);
  p.fillPath(ring, QColor(0, 90, 170));
  QPainterPath wave;
  wave.moveTo(10, 40);
  // The taper factor shrinks the 14-unit swing away from the middle: full at i = 30, 0.275 of it
  // at i = 1 and 0.25 at i = 60.
  for (int i = 1; i <= 60; ++i)
    wave.lineTo(10 + i, 40 - 14 * std::sin(i * 0.2094) * (1 - std::abs(i - 30) / 40.0));
  p.setPen(QPen(QColor(230, 120, 0), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(wave);
  QPainterPath name;
  QFont f("Sans Serif");
  f.setPixelSize(44);
  f.setBold(true);
  name.addText(88, 56, f, QStringLiteral("ZK2"));
  p.fillPath(name, QColor(0, 90, 170));
  p.restore();
}

QImage RenderVectorLogo(QSize size, const QColor& background) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(background);
  QPainter p(&img);
  DrawVectorLogo(p, QRectF(QPointF(0, 0), QSizeF(size)));
  return img;
}

QImage AboutPicture() {
  QImage img(480, 340, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, img.height());
  g.setColorAt(0, QColor(10, 40, 90));
  g.setColorAt(1, QColor(0, 10, 30));
  p.fillRect(img.rect(), g);
  p.fillRect(QRect(90, 40, 300, 110), QColor(255, 255, 255, 230));
  // 270 x 90 is 3:1 like the design size, so the logo keeps its proportions, inset 15 pixels in
  // the card.
  DrawVectorLogo(p, QRectF(105, 55, 270, 90));
  QFont f("Sans Serif");
  f.setPixelSize(26);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 165, img.width(), 40), Qt::AlignCenter, QStringLiteral("Zentrik 2"));
  return img;
}

}  // namespace zk::app
