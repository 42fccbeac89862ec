/*
 * Pure functions of a child window's size, style and shown icons: where its caption, client area
 * and caption buttons lie, what a point hits, and where proposed bounds end up. ButtonSlot numbers
 * the shown buttons. ButtonRect turns a slot into a square counted from the caption's left or
 * right end, and HitTest tries those squares once the point is known to be in the caption.
 * SnapAndClamp works in parent coordinates on edges whose right and bottom are exclusive, and no
 * state is kept between calls.
 */
#include "ui/smdi/smdi_geometry.h"

#include <algorithm>

namespace zk::ui {

// Example: a 100 x 50 window with a 1-pixel frame gives (1, 1, 98, 17); a window no wider than
// twice the frame gives an empty caption, which ButtonRect reads as no buttons.
QRect CaptionRect(QSize window, const TSMDIStyle& style, int titleBarSize) {
  const int f = style.frame;
  const int w = window.width() - 2 * f;
  if (w <= 0) return {};
  return QRect(f, f, w, std::max(0, std::min(titleBarSize, window.height() - 2 * f)));
}

QRect ClientRect(QSize window, const TSMDIStyle& style, int titleBarSize) {
  const int f = style.frame;
  return QRect(f, f + titleBarSize, std::max(0, window.width() - 2 * f),
               std::max(0, window.height() - 2 * f - titleBarSize));
}

bool IsLeftButton(TButtonType bt) { return bt == btntSysMenu || bt == btntMore; }

int ButtonSlot(TButtonType bt, const TSMDIStyle& style, TButtonTypeSet icons) {
  const int sys = style.sysMenu ? 1 : 0;
  const int close = icons.contains(btntClose) ? 1 : 0;
  // Lock and maximise each take one past the slot worked out just before them, which is 0 when
  // that button is hidden; default icons give close 1, lock 2, more 1 from the left, maximise and
  // minimise 0.
  const int lock = icons.contains(btntLock) ? close + 1 : 0;
  const int max = style.maxBox ? lock + 1 : 0;
  switch (bt) {
    case btntSysMenu:
      return sys;
    case btntMore:
      return icons.contains(btntMore) ? sys + 1 : 0;
    case btntClose:
      return close;
    case btntLock:
      return lock;
    case btntMax:
      return max;
    case btntMin:
      return style.minBox ? max + 1 : 0;
  }
  return 0;
}

QRect ButtonRect(TButtonType bt, const QRect& caption, const TSMDIStyle& style, TButtonTypeSet icons,
                 int titleBarSize) {
  const int p = ButtonSlot(bt, style, icons);
  if (p <= 0 || caption.isEmpty()) return {};
  // Squares are titleBarSize - 1 wide: with caption (1, 1, 98, 17), close in slot 1 starts at 1 +
  // 98 - 0 - 16 = 83, lock in slot 2 at 67, and more in left slot 1 at 1.
  const int s = titleBarSize - 1;
  // Exclusive edges, as the slots are counted.
  const int left =
      IsLeftButton(bt) ? caption.left() + s * (p - 1) : caption.left() + caption.width() - s * (p - 1) - s;
  return QRect(left, caption.top(), s, caption.height());
}

THitCode ButtonHitCode(TButtonType bt) {
  switch (bt) {
    case btntSysMenu:
      return htSysMenu;
    case btntMax:
      return htMaxButton;
    case btntMin:
      return htMinButton;
    case btntClose:
      return htClose;
    case btntLock:
      return htLock;
    case btntMore:
      return htMore;
  }
  return htNowhere;
}

std::optional<TButtonType> ButtonOfHitCode(int hit) {
  for (int i = 0; i < kButtonTypeCount; ++i)
    if (ButtonHitCode(static_cast<TButtonType>(i)) == hit) return static_cast<TButtonType>(i);
  return std::nullopt;
}

THitCode HitTest(QPoint p, QSize window, const TSMDIStyle& style, TButtonTypeSet icons, bool allowSize,
                 int titleBarSize) {
  THitCode hit = htNowhere;
  const QRect whole(QPoint(0, 0), window);
  const QRect caption = CaptionRect(window, style, titleBarSize);
  if (!whole.contains(p)) {
    hit = htNowhere;
  } else if (ClientRect(window, style, titleBarSize).contains(p)) {
    hit = htClient;
  } else if (caption.contains(p)) {
    hit = htCaption;
    // Tested in this order; the first square holding the point wins.
    for (TButtonType bt : {btntSysMenu, btntMin, btntMax, btntClose, btntLock, btntMore})
      if (ButtonRect(bt, caption, style, icons, titleBarSize).contains(p)) {
        hit = ButtonHitCode(bt);
        break;
      }
  } else {
    hit = htBorder;
  }
  // Tested last, so the corner overrides caption, client and border alike; in a 100 x 50 window,
  // (90, 40) already resizes, as both distances are 10.
  if (allowSize && whole.contains(p) && window.width() - p.x() <= kResizeCorner &&
      window.height() - p.y() <= kResizeCorner)
    hit = htBottomRight;
  return hit;
}

QSize MinimumTrackSize(int titleBarSize) {
  const int s = titleBarSize - 1;
  // 6 * 16 + 2 * 17 = 130 wide and 8 + 16 = 24 high.
  return QSize(kButtonTypeCount * s + 2 * titleBarSize, 2 * 4 + titleBarSize - 1);
}

namespace {

// Edges as the snapping rule counts them: right and bottom exclusive.
struct Edges {
  int l, t, r, b;
  bool empty() const { return r <= l || b <= t; }
};
Edges edges(const QRect& q) { return {q.x(), q.y(), q.x() + q.width(), q.y() + q.height()}; }
Edges intersect(const Edges& a, const Edges& b) {
  return {std::max(a.l, b.l), std::max(a.t, b.t), std::min(a.r, b.r), std::min(a.b, b.b)};
}

}  // namespace

QRect SnapAndClamp(const QRect& proposed, QSize currentSize, const std::vector<QRect>& siblings,
                   const QRect& area, int buffer) {
  int x = proposed.x(), y = proposed.y();
  const int cx = proposed.width(), cy = proposed.height();
  const Edges self = edges(proposed);
  std::optional<Edges> hc, vc;
  // hc and vc keep the first overlapping sibling whose overlap is narrower, or shorter, than
  // buffer; they may be different siblings.
  for (const QRect& s : siblings) {
    const Edges i = intersect(self, edges(s));
    if (i.empty()) continue;
    if (!hc && i.r - i.l < buffer) hc = i;
    if (!vc && i.b - i.t < buffer) vc = i;
  }
  // Example: sibling (0, 0, 100, 100), proposed x 95, width 50, y 20, height 50: the overlap is 5
  // wide and x lies within 90..105, so x becomes 100 + 3 = 103; the 50-high overlap gives no
  // vertical snap.
  if (hc && hc->r - hc->l <= buffer && x <= hc->l + buffer && x >= hc->r - buffer) x = hc->r + kSnapGap;
  if (vc && vc->b - vc->t <= buffer && y <= vc->t + buffer && y >= vc->b - buffer) y = vc->b + kSnapGap;
  const Edges a = edges(area);
  x = std::max(x, a.l);
  // Runs after the left clamp, so a window wider than the area ends with its right edge on a.r and
  // its left edge before a.l.
  if (x + cx > a.r) x = a.r - cx;
  y = std::max(y, a.t);
  if (y + cy > a.b) y = a.b - cy;
  // The left and top edges of the area hold a window that is moved near them.
  if (proposed.size() == currentSize) {
    if (x != a.l && x - a.l < buffer && x > a.l - buffer) x = a.l;
    if (y != a.t && y - a.t < buffer && y > a.t - buffer) y = a.t;
  }
  return QRect(x, y, cx, cy);
}

}  // namespace zk::ui
