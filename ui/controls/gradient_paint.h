#pragma once
// Painting of a colour gradient scale onto any QPainter: the bar with its
// value labels, the bar inset into an area, and the legend of swatches.
#include <QImage>
#include <QMargins>
#include <QPainter>
#include <QRect>

#include "data/meters/gradient.h"

namespace zk::ui {

// The bar in r; labels (when shown) lose trailing fraction zeros.
void DrawGradientA(const TGradient& g, QPainter& p, const QRect& r);
// The bar over (0, 0, width, height) inset by `insets`; labels keep their zeros.
void DrawGradient(const TGradient& g, QPainter& p, int width, int height, const QMargins& insets);
// The same over a whole image.
void DrawGradient(const TGradient& g, QImage& image, const QMargins& insets);
// One swatch and label per point, left to right.
void DrawGradientLegend(const TGradient& g, QPainter& p, const QRect& r);

}  // namespace zk::ui
