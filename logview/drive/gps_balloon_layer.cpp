/*
 * Map layer that draws a text balloon for one selected GPS point: a box in the view's top-left
 * corner with the lines a handler supplies, and a dotted pointer from the box to the point. The
 * point's projected position is cached per zoom, and the last box is kept so that a click inside
 * it closes the balloon.
 */
#include "logview/drive/gps_balloon_layer.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "logview/map/paint.h"
#include "logview/map/projection.h"
#include "logview/map/tile_provider.h"

namespace zk::drive {

TGPSBalloonLayer::~TGPSBalloonLayer() {
  if (FOwner) {
    FOwner->RemoveLayer(this);
    FOwner = nullptr;
  }
}

void TGPSBalloonLayer::Clear() {
  FInfoPoint = nullptr;
  TCustomMapLayer::Clear();
}

void TGPSBalloonLayer::SetInfoPoint(PGPSPoint P) {
  if (P == FInfoPoint) return;
  FInfoPoint = P;
  Invalidate();
}

void TGPSBalloonLayer::Draw(QImage& B, int Zoom, const TRect& ViewPort, const TRectF& ViewPortF) {
  if (!FInfoPoint || !FInfoPoint->Visible) return;
  const map::TCustomTileProvider* provider = FOwner ? FOwner->TileProvider() : nullptr;
  if (!provider || !provider->CMPJ()) return;
  const map::TCustomMapProjection& pj = *provider->CMPJ();
  // The view's top-left corner as given, before any normalising.
  const map::TPointF origin = pj.fromLatLngToPoint(ViewPortF.Top, ViewPortF.Left, Zoom);
  TGPSPoint& P = *FInfoPoint;
  // The cache lives in the point itself and is recomputed only when the zoom differs.
  if (P.CacheZoom != Zoom) {
    P.CachePoint = pj.fromLatLngToPoint(P.LatD, P.LonD, Zoom);
    P.CacheZoom = Zoom;
  }
  const TPoint pos{map::TruncScreen(P.CachePoint.X - origin.X), map::TruncScreen(P.CachePoint.Y - origin.Y)};
  FSL.clear();
  // Only the OnPointInfo handler supplies lines; with no handler, or no lines added, nothing is
  // drawn.
  if (OnPointInfo) OnPointInfo(this, FInfoPoint, 0, pos, B);
  if (FSL.empty()) return;

  QPainter p(&B);
  QFont font = p.font();
  font.setBold(false);
  p.setFont(font);
  const QFontMetrics fm(font);
  const int lineHeight = fm.height();  // the height of a blank in this font
  int width = 0;
  for (const std::string& line : FSL)
    if (!line.empty()) width = std::max(width, fm.horizontalAdvance(QString::fromStdString(line)));
  const int height = int(FSL.size()) * lineHeight;
  // Three lines of height 16 with a widest of 100 px give a box 110 wide and 58 high, 5 px in from
  // the view corner.
  const TRect box{ViewPort.Left + 5, ViewPort.Top + 5, ViewPort.Left + width + 15,
                  ViewPort.Top + height + 15};
  const QRect qbox(int(box.Left), int(box.Top), int(box.Width()), int(box.Height()));
  p.fillRect(qbox, QColor::fromRgba(0xFFFFFFE8u));
  p.setPen(QColor::fromRgba(0xFF000000u));
  p.drawRect(qbox.adjusted(0, 0, -1, -1));
  // This painter ends before the pointer is drawn straight into the image, and a second one paints
  // the text over it.
  p.end();
  map::TStippleLine pointer({0xFF000000u, 0xFF000000u, 0x00000000u, 0x00000000u}, 0.5);
  pointer.Line(B, double(box.Right), double(box.Bottom), double(pos.X), double(pos.Y));
  QPainter t(&B);
  t.setFont(font);
  t.setPen(QColor::fromRgba(0xFF000000u));
  for (size_t k = 0; k < FSL.size(); ++k) {
    if (FSL[k].empty()) continue;
    t.drawText(QPoint(int(box.Left) + 5, int(box.Top) + 5 + int(k) * lineHeight + fm.ascent()),
               QString::fromStdString(FSL[k]));
  }
  FLastClipRect = box;
}

void TGPSBalloonLayer::MouseUp(map::TMouseButton Button, map::TShiftState Shift, int X, int Y,
                               bool& Handled) {
  TCustomMapLayer::MouseUp(Button, Shift, X, Y, Handled);
  if (Handled || !FInfoPoint) return;
  // Only a click inside the last drawn balloon closes it.
  if (!FLastClipRect.Contains(X, Y)) return;
  SetInfoPoint(nullptr);
  Handled = true;
  Invalidate();
}

}  // namespace zk::drive
