/*
 * Paints a TGradient as a strip of colour cells with optional value labels above it, and as a
 * legend of swatches with labels. DrawGradientA places the labels within a rectangle; DrawGradient
 * places them within the insets of a whole canvas. Both end in Cells, which gives each CMatrix
 * colour a cell GetPixelPerStep wide and draws the grid when ShowGrid is on.
 */
#include "ui/controls/gradient_paint.h"

#include <QFontMetrics>
#include <cmath>

#include "ui/qcolor.h"

namespace zk::ui {

namespace {

int Nearest(double x) { return static_cast<int>(std::lround(x)); }
// TColor holds red in its low byte, then green, then blue.
QColor Q(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void Text(QPainter& p, int x, int top, const QString& s) {
  p.setPen(Qt::black);
  p.drawText(x, top + QFontMetrics(p.font()).ascent(), s);
}

// Cells from left + nearest(i a) to left + nearest(i a + a), y0..y1 (exclusive),
// and the grid: top, left and bottom edge of each cell, the right edge of the last.
void Cells(const TGradient& g, QPainter& p, int left, double a, int y0, int y1) {
  const auto& colors = g.CMatrix();
  for (size_t i = 0; i < colors.size(); ++i) {
    // Rounding each edge instead of each width keeps the cells abutting: with a = 2.5 the edges
    // fall at 0, 3, 5 and 8.
    const int x0 = left + Nearest(static_cast<double>(i) * a), x1 = left + Nearest(static_cast<double>(i) * a + a);
    p.fillRect(QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)), Q(colors[i]));
  }
  if (!g.ShowGrid()) return;
  p.setPen(Qt::black);
  for (size_t i = 0; i < colors.size(); ++i) {
    const int x0 = left + Nearest(static_cast<double>(i) * a), x1 = left + Nearest(static_cast<double>(i) * a + a);
    // Each cell draws its top, left and bottom edges and only the last its right edge, so
    // neighbours do not draw over each other.
    p.drawLine(x1 - 1, y0, x0, y0);
    p.drawLine(x0, y0, x0, y1 - 1);
    p.drawLine(x0, y1 - 1, x1 - 1, y1 - 1);
    if (i + 1 == colors.size()) p.drawLine(x1 - 1, y1 - 1, x1 - 1, y0);
  }
}

}  // namespace

void DrawGradientA(const TGradient& g, QPainter& p, const QRect& r) {
  const double a = g.GetPixelPerStep(r.width());
  p.fillRect(r, Qt::white);
  const QFontMetrics fm(p.font());
  int top = r.top();
  if (g.ShowValues()) {
    const int h = fm.height();
    for (int i = 0; i < g.Count(); ++i) {
      const QString s = QString::fromStdString(g.LabelText(i, true));
      const int w = fm.horizontalAdvance(s);
      // Striped labels sit at the cells' left edges; others sit under the middle of their value's
      // cell: a = 9.6 and step 2 give 19.2 + 4, so 23.
      const int x = g.Striped() ? Nearest(i * a) : Nearest(g.StepOf(g.GetValue(i)->Value) * a + std::trunc(a / 2));
      p.setPen(Qt::black);
      p.drawLine(r.left() + x, r.top() + h, r.left() + x, r.top() + h + 2);
      int l = x - w / 2;
      // A label is moved left to end at the rectangle's right edge and then right to start at its
      // left edge; the left wins for a label wider than the rectangle.
      if (l + w > r.width()) l = r.width() - w;
      if (l < 0) l = 0;
      Text(p, r.left() + l, r.top(), s);
    }
    // The cells start 3 pixels below the labels, under the ticks.
    top = r.top() + h + 3;
  }
  Cells(g, p, r.left(), a, top, r.top() + r.height());
}

void DrawGradient(const TGradient& g, QPainter& p, int width, int height, const QMargins& in) {
  const double a = g.GetPixelPerStep(width - in.left() - in.right());
  p.fillRect(QRect(0, 0, width, height), Qt::white);
  const QFontMetrics fm(p.font());
  int top = in.top();
  if (g.ShowValues()) {
    const int h = fm.height();
    for (int i = 0; i < g.Count(); ++i) {
      const QString s = QString::fromStdString(g.LabelText(i, false));
      const int w = fm.horizontalAdvance(s);
      const int x = Nearest(g.StepOf(g.GetValue(i)->Value) * a + std::trunc(a / 2));
      p.setPen(Qt::black);
      p.drawLine(in.left() + x, in.top() + h, in.left() + x, in.top() + h + 2);
      int l = in.left() + x - w / 2;
      // Here a label is checked against the whole width but moved to end at the right inset, and
      // one that would start left of the inset area starts at the left inset.
      if (l + w > width) l = width - in.right() - w;
      if (x - w / 2 < 0) l = in.left();
      Text(p, l, in.top(), s);
    }
    top = in.top() + h + 3;
  }
  Cells(g, p, in.left(), a, top, height - in.bottom());
}

void DrawGradient(const TGradient& g, QImage& image, const QMargins& insets) {
  QPainter p(&image);
  DrawGradient(g, p, image.width(), image.height(), insets);
}

void DrawGradientLegend(const TGradient& g, QPainter& p, const QRect& r) {
  p.fillRect(r, Qt::white);
  const QFontMetrics fm(p.font());
  int x = r.left();
  for (int i = 0; i < g.Count(); ++i) {
    const QString s = QString::fromStdString(g.LabelText(i, false));
    const int w = fm.horizontalAdvance(s), h = fm.height();
    // The swatch is 10 pixels wide and the rectangle's full height; the outline is drawn 1 pixel
    // in so it stays inside it.
    const QRect swatch(QPoint(x, r.top()), QPoint(x + 9, r.bottom()));
    p.fillRect(swatch, Q(g.Value2Color(g.GetValue(i)->Value)));
    p.setPen(Qt::black);
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
    x += 12;
    Text(p, x, r.top() + (r.height() - h) / 2, s);
    // Each label is followed by 5 pixels before the next swatch, which starts 12 pixels after the
    // last one's left edge plus the label's width.
    x += w + 5;
  }
}

}  // namespace zk::ui
