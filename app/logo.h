#pragma once
// The program's logos for views and printouts: where a logo goes in a target
// rectangle (stretch kinds 1-4, alignments 0-4), and logo 6, the vector logo,
// drawn by code so it stays sharp at any printer's resolution.
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

namespace zk::app {

// The rectangle a picture of pictureSize takes in target. target and stretch
// are ordinary rectangles (position and size); padding carries four distances
// in QRect's left(), top(), right() and bottom() as given.
QRect LogoRect(QSize pictureSize, const QRect& target, int alignType, int stretchType, const QRect& padding,
               const QRect& stretch);

// The vector logo's natural size (its aspect ratio).
inline constexpr QSize kVectorLogoSize{240, 80};
void DrawVectorLogo(QPainter& p, const QRectF& r);
// The vector logo rendered at a size (the picture logos 0-5 and the tray).
QImage RenderVectorLogo(QSize size, const QColor& background = Qt::transparent);

// The picture of the splash and the about box.
QImage AboutPicture();

}  // namespace zk::app
