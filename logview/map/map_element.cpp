/*
 * Computes where map overlay elements go and paints the attribution note. An element's Draw
 * measures its content, asks RectFromPosition for its place inside the remaining viewport VP,
 * paints there, then calls FixRect. FixRect stores that place as ClipRect and shrinks VP so the
 * next element at the same anchor stacks beyond it. Mouse entry and exit only switch the cursor
 * through the given callback.
 */
#include "logview/map/map_element.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <limits>

namespace zk::map {

using P = TMapElementPosition;

TCustomMapElement::TCustomMapElement(int AID, int PID) : FID(AID), FProviderID(PID) {}

void TCustomMapElement::MouseEnter(const TSetCursor& setCursor) {
  if (setCursor) setCursor(TMapCursor::crHandPoint);
}

void TCustomMapElement::MouseLeave(const TSetCursor& setCursor) {
  if (setCursor) setCursor(TMapCursor::crDefault);
}

// Each anchor sets the rectangle from the edges of VP, then moves it inward by one margin
// (bottom-left takes two). Some anchors stretch across VP; left-center, for example, spans from
// VP.Top to VP.Bottom.
TRect TCustomMapElement::RectFromPosition(const TRect& VP, int64_t W, int64_t H) const {
  const int64_t L = VP.Left, T = VP.Top, R = VP.Right, B = VP.Bottom;
  const TRect& M = FMargins;
  TRect r;
  int64_t dx = 0, dy = 0;
  switch (FPosition) {
    case P::mepTopLeft: r = {L, T, L + W, T + H}; dx = M.Left; break;
    case P::mepTopCenter: {
      // Centers the content: VP 0..1000 and W 200 give a = 400 and the span 400..600, while a W
      // wider than VP makes a negative.
      const int64_t a = (R - L - W) / 2;
      r = {L + a, T, R - a, T + H};
      dy = M.Top;
      break;
    }
    case P::mepTopRight: r = {R - W, T, R, T + H}; dx = -M.Right; break;
    case P::mepLeftTop: r = {L, T, L + W, T + H}; dy = M.Top; break;
    case P::mepLeftCenter: r = {L, T, L + W, B}; dx = M.Left; break;
    case P::mepLeftBottom: r = {L, B - H, R, B}; dy = -M.Bottom; break;
    case P::mepRightTop: r = {R - W, T, R, T + H}; dy = M.Top; break;
    case P::mepRightCenter: r = {R - W, T, R, B}; dx = -M.Right; break;
    case P::mepRightBottom: r = {R - W, B - H, R, B}; dy = -M.Bottom; break;
    case P::mepBottomLeft: r = {L, B - H, L + W, B}; dx = M.Left; dy = -M.Bottom; break;
    case P::mepBottomCenter: r = {L, B - H, R, B}; dy = -M.Bottom; break;
    case P::mepBottomRight: r = {R - W, B - H, R, B}; dx = -M.Right; break;
  }
  return r.Offset(dx, dy);
}

// Moves the anchor's side of VP inward by the content's extent plus one margin: top-left with W =
// 120 and M.Right = 4 moves VP.Left from 0 to 124.
void TCustomMapElement::FixRect(TRect& VP, const TRect& ContentRect) {
  FClipRect = ContentRect;
  const int64_t W = ContentRect.Width(), H = ContentRect.Height();
  const TRect& M = FMargins;
  switch (FPosition) {
    case P::mepTopLeft:
    case P::mepLeftCenter:
    case P::mepBottomLeft: VP.Left += W + M.Right; break;
    case P::mepTopCenter:
    case P::mepLeftTop:
    case P::mepRightTop: VP.Top += H + M.Bottom; break;
    case P::mepTopRight:
    case P::mepBottomRight: VP.Right -= W + M.Left; break;
    case P::mepRightCenter: VP.Right -= W + M.Right; break;
    case P::mepLeftBottom:
    case P::mepRightBottom:
    case P::mepBottomCenter: VP.Bottom -= H + M.Top; break;
  }
}

TCustomCopyRight::TCustomCopyRight(int AID, int PID) : TCustomMapElement(AID, PID) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN corners keep isValid false until an area is given.
  Area = {nan, nan, nan, nan};
  FMayCache = true;
}

bool TCustomCopyRight::isValid() const {
  return !CopyRight.empty() && !Area.HasNaN() && Zoom != -1 && SubType != TMapSubType::subtNone && !Lang.empty();
}

void TCustomCopyRight::Draw(TRect& VP, QImage& B, int, int, int) {
  // Text needs the GUI application's fonts; without one the note is not drawn.
  if (!QGuiApplication::instance()) return;
  QFont font;
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  const QString text = QString::fromStdString(CopyRight);
  const QFontMetrics fm(font, &B);
  const int64_t w = fm.horizontalAdvance(text), h = fm.height();
  TRect r = RectFromPosition(VP, w, h);
  // A 5-pixel padding left and right and 2 above and below, all of it on the
  // left and top side of the measured place.
  r = {r.Left - 10, r.Top - 4, r.Right, r.Bottom};
  QPainter painter(&B);
  painter.setFont(font);
  // A half-transparent white backing keeps the text readable over the map image.
  painter.fillRect(QRect(static_cast<int>(r.Left), static_cast<int>(r.Top), static_cast<int>(r.Width()),
                         static_cast<int>(r.Height())),
                   QColor(255, 255, 255, 0x7F));
  painter.setPen(Qt::black);
  painter.drawText(QPoint(static_cast<int>(r.Left + 5), static_cast<int>(r.Top + 2 + fm.ascent())), text);
  painter.end();
  // The padded rectangle is passed, so the padding also counts in the shrink: text of 100 x 14
  // takes 110 x 18 of VP.
  FixRect(VP, r);
}

}  // namespace zk::map
