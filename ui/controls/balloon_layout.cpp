/*
 * Pure geometry for the balloon. ArrangeBalloon places the icon, title and controls and sizes the
 * window for an arrow side, BalloonAnchor and PlaceBalloon turn a control rectangle and that size
 * into a window position, FitBalloon flips the side when the window would leave the screen, and
 * BalloonShape builds the outline. LayoutBalloon runs arrange, place, fit, arrange and place once,
 * and LayoutBalloonClearOf tries several sides of a control until one stays on screen and clear of
 * the given rectangles.
 */
#include "ui/controls/balloon_layout.h"

#include <algorithm>

namespace zk::ui {

BalloonArrangement ArrangeBalloon(const BalloonContent& c, const BalloonProps& p, TBalloonArrowPosHV pos) {
  BalloonArrangement a;
  const int P = p.padding;
  const bool below = pos.V == blnBottom;  // the arrow sits on top
  a.icon = QPoint(P, P);
  // The title sits 5 pixels right of the icon and is centred on its height; with padding 4, a
  // 16×16 icon and a 13-pixel title it lands at (25, 5).
  a.title = QPoint(5 + P + c.icon.width(), P + (c.icon.height() - c.title.height()) / 2);
  int w = 0, y = 0;
  if (c.hasCaption) {
    w = c.title.width() + 5 + c.icon.width();
    y = a.title.y() + c.title.height();
    if (below) {
      // With the arrow on top, everything moves down by the arrow's height.
      a.icon.ry() += p.arrowHeight;
      a.title.ry() += p.arrowHeight;
    }
    a.titleShown = true;
  }
  for (const QSize& s : c.controls) {
    // Each control starts at the left padding, 5 pixels below the one before it.
    a.controls.emplace_back(P, y + P + (below ? p.arrowHeight : 0));
    w = std::max(w, s.width());
    y += s.height() + 5;
  }
  // The height always includes the arrow, whichever side it is on; with padding 4, no caption, one
  // 100×20 control and arrow height 10 the size is 108×44.
  a.size = QSize(w + 2 * P, y + p.arrowHeight + P + 5);
  return a;
}

QPoint BalloonAnchor(const QRect& r, TBalloonAlignH h, TBalloonAlignV v) {
  const int x = h == blnLeft ? r.left() : h == blnCenter ? r.left() + r.width() / 2 : r.left() + r.width();
  const int y = v == blnTop ? r.top() : v == blnMiddle ? r.top() + r.height() / 2 : r.top() + r.height();
  return {x, y};
}

QPoint PlaceBalloon(QPoint anchor, QSize size, const BalloonProps& p, TBalloonArrowPosHV pos) {
  // The tip column lies arrowDisposition in from the window's edge, so the window starts that far
  // left of the anchor (arrow right) or ends that far right of it; either way the tip lands on the
  // anchor.
  const int left =
      pos.H == blnRight ? anchor.x() - p.arrowDisposition : anchor.x() + p.arrowDisposition - size.width();
  const int top = pos.V == blnBottom ? anchor.y() : anchor.y() - size.height();
  return {left, top};
}

TBalloonArrowPosHV FitBalloon(QPoint tl, QSize size, const QRect& screen, TBalloonArrowPosHV pos) {
  // Later checks win, so a window that overflows both ways ends up on the blnLeft and blnTop
  // sides.
  if (tl.x() < screen.left()) pos.H = blnRight;
  if (tl.y() < screen.top()) pos.V = blnBottom;
  if (tl.x() + size.width() > screen.left() + screen.width()) pos.H = blnLeft;
  if (tl.y() + size.height() > screen.top() + screen.height()) pos.V = blnTop;
  return pos;
}

BalloonLayout LayoutBalloon(QPoint anchor, const BalloonContent& c, const BalloonProps& p,
                            TBalloonArrowPosHV align, const QRect& screen) {
  BalloonLayout l;
  l.arrowPos = align;
  l.content = ArrangeBalloon(c, p, l.arrowPos);
  QPoint tl = PlaceBalloon(anchor, l.content.size, p, l.arrowPos);
  l.arrowPos = FitBalloon(tl, l.content.size, screen, l.arrowPos);
  // After a flip the content and position are computed once more, and the flipped window is not
  // checked again.
  l.content = ArrangeBalloon(c, p, l.arrowPos);
  tl = PlaceBalloon(anchor, l.content.size, p, l.arrowPos);
  l.window = QRect(tl, l.content.size);
  l.anchor = anchor;
  return l;
}

QPolygon BalloonArrow(QSize size, const BalloonProps& p, TBalloonArrowPosHV pos) {
  const int W = size.width(), H = size.height(), D = p.arrowDisposition, A = p.arrowWidth;
  const bool extendsLeft = pos.H != blnRight;
  // x0 is the arrow's straight edge and tip column; x1 is the other end of its base, A pixels
  // further in.
  const int x0 = extendsLeft ? W - D : D;
  const int x1 = extendsLeft ? W - D - A : D + A;
  if (pos.V == blnBottom)
    return QPolygon({QPoint(x0, p.arrowHeight + 1), QPoint(x1, p.arrowHeight + 1), QPoint(x0, 0)});
  return QPolygon({QPoint(x0, H - p.arrowHeight), QPoint(x1, H - p.arrowHeight), QPoint(x0, H)});
}

QPainterPath BalloonShape(QSize size, const BalloonProps& p, TBalloonArrowPosHV pos) {
  const int W = size.width(), H = size.height();
  const QRectF body = pos.V == blnBottom ? QRectF(0, p.arrowHeight + 1, W, H - p.arrowHeight - 1)
                                         : QRectF(0, 0, W, H - p.arrowHeight + 1);
  QPainterPath shape;
  // addRoundedRect takes radii, so rounding acts as the corner's diameter.
  shape.addRoundedRect(body, p.rounding / 2.0, p.rounding / 2.0);
  // The arrow's base reaches one pixel into the body, so that the union is
  // one outline and not two shapes touching along a line.
  QPolygon arrow = BalloonArrow(size, p, pos);
  const int into = pos.V == blnBottom ? 1 : -1;
  arrow[0].ry() += into;
  arrow[1].ry() += into;
  QPainterPath a;
  a.addPolygon(arrow);
  a.closeSubpath();
  return shape.united(a).simplified();
}

BalloonLayout LayoutBalloonClearOf(const QRect& control, const BalloonContent& c, const BalloonProps& p,
                                   TBalloonArrowPosHV align, const QRect& screen,
                                   const std::vector<QRect>& keepClear) {
  const int midY = control.top() + control.height() / 2;
  const struct {
    QPoint anchor;
    TBalloonArrowPosHV side;
  } candidates[] = {
      {BalloonAnchor(control, align.H, align.V), align},
      {BalloonAnchor(control, blnCenter, blnTop), {blnCenter, blnTop}},
      {BalloonAnchor(control, blnCenter, blnBottom), {blnCenter, blnBottom}},
      // Beside: the body starts at the control's edge and rises from the
      // tip, which lies an arrow's offset away from the edge.
      {QPoint(control.left() + control.width() + p.arrowDisposition, midY), {blnRight, blnTop}},
      {QPoint(control.left() - p.arrowDisposition, midY), {blnLeft, blnTop}},
  };
  for (size_t i = 0; i < std::size(candidates); ++i) {
    QPoint anchor = candidates[i].anchor;
    // Candidates 3 and 4 sit beside the control and may slide sideways past an obstacle; each of
    // the others is tried once.
    const bool beside = i >= 3;
    for (;;) {
      const BalloonLayout l = LayoutBalloon(anchor, c, p, candidates[i].side, screen);
      // A balloon the screen turned to another side is no longer where this
      // candidate meant it.
      if (!(l.arrowPos == candidates[i].side) || !screen.contains(l.window)) break;
      const auto hit = std::find_if(keepClear.begin(), keepClear.end(),
                                    [&](const QRect& r) { return r.intersects(l.window); });
      if (hit == keepClear.end()) return l;
      if (!beside) break;
      // Beside a field narrower than its neighbours: on past what it would
      // cover, level with the field still.
      anchor.setX(candidates[i].side.H == blnRight ? hit->left() + hit->width() + p.arrowDisposition
                                                   : hit->left() - p.arrowDisposition);
    }
  }
  // When no candidate fits, the requested alignment at its own anchor is used, ignoring the
  // rectangles.
  return LayoutBalloon(candidates[0].anchor, c, p, align, screen);
}

}  // namespace zk::ui
