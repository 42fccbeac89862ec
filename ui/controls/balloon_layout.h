#pragma once
// The balloon hint's geometry as plain functions: where the title, icon and
// adopted controls go, where the window goes beside its anchor, how it flips
// to stay on the screen, and its outline (a rounded body with an arrow whose
// tip is the anchor).
#include <QPainterPath>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

namespace zk::ui {

enum TBalloonAlignH : uint8_t { blnLeft, blnCenter, blnRight };
enum TBalloonAlignV : uint8_t { blnTop, blnMiddle, blnBottom };

struct TBalloonArrowPosHV {
  TBalloonAlignH H = blnLeft;
  TBalloonAlignV V = blnBottom;
  bool operator==(const TBalloonArrowPosHV&) const = default;
};

struct BalloonProps {
  int arrowHeight = 15, arrowWidth = 15, arrowDisposition = 15, padding = 10, rounding = 5;
};

// What is to be arranged: the title's and icon's sizes (shown only with a
// caption) and the adopted controls' sizes in order.
struct BalloonContent {
  bool hasCaption = false;
  QSize title, icon{16, 16};
  std::vector<QSize> controls;
};

struct BalloonArrangement {
  QPoint title, icon;
  bool titleShown = false;
  std::vector<QPoint> controls;
  QSize size;
};

BalloonArrangement ArrangeBalloon(const BalloonContent& c, const BalloonProps& p, TBalloonArrowPosHV pos);

// The point of an anchor rectangle the arrow points at.
QPoint BalloonAnchor(const QRect& anchor, TBalloonAlignH h, TBalloonAlignV v);

// The window's top-left for an arrow side: the body extends left of the
// anchor for blnLeft and blnCenter, right for blnRight; above it for blnTop
// and blnMiddle, below for blnBottom.
QPoint PlaceBalloon(QPoint anchor, QSize size, const BalloonProps& p, TBalloonArrowPosHV pos);

// The arrow side corrected so that the window stays on screen; a later rule
// wins: off the left edge -> right, off the top -> below, off the right ->
// left, off the bottom -> above.
TBalloonArrowPosHV FitBalloon(QPoint topLeft, QSize size, const QRect& screen, TBalloonArrowPosHV pos);

struct BalloonLayout {
  TBalloonArrowPosHV arrowPos;
  BalloonArrangement content;
  QRect window;  // screen coordinates
  QPoint anchor;  // the arrow's tip
};

// The whole placement: arrange, place, fit to the screen, arrange and place again.
BalloonLayout LayoutBalloon(QPoint anchor, const BalloonContent& c, const BalloonProps& p,
                            TBalloonArrowPosHV align, const QRect& screen);

// The placement of a balloon that points at a control (screen rectangle)
// without covering the places to keep clear (the dialog's other fields and
// buttons): the first of these whose window covers none of them and lies
// on the screen: at the control's edge as align asks (the usual place),
// then above its top and below its bottom (centred), then beside its right
// edge and beside its left edge (the arrow's tip level with the control's
// middle, just beside it, or beside the places it would cover where those
// reach further out). None clear: the usual place.
BalloonLayout LayoutBalloonClearOf(const QRect& control, const BalloonContent& c, const BalloonProps& p,
                                   TBalloonArrowPosHV align, const QRect& screen,
                                   const std::vector<QRect>& keepClear);

// The arrow triangle in window coordinates; its third point is the tip.
QPolygon BalloonArrow(QSize size, const BalloonProps& p, TBalloonArrowPosHV pos);
// The body with its elliptic corners united with the arrow.
QPainterPath BalloonShape(QSize size, const BalloonProps& p, TBalloonArrowPosHV pos);

}  // namespace zk::ui
