// Drawing of the drive-test layer: paths, the dashed gaps between them and
// the points over them.
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <cmath>

#include "core/colors.h"
#include "logview/drive/gps_point_layer.h"
#include "logview/drive/path_clip.h"
#include "logview/map/paint.h"
#include "logview/map/tile_provider.h"

namespace zk::drive {

namespace {

// Positions are collected in runs of this many before they are drawn, the
// last of a run starting the next, as the path buffer always did.
constexpr int kPathBuffer = 100;

// Truncates the world pixel minus the view offset into screen pixels.
TPoint ScreenOf(const map::TPointF& world, const map::TPointF& off) {
  return {map::TruncScreen(world.X - off.X), map::TruncScreen(world.Y - off.Y)};
}

}  // namespace

void TGPSPointLayer::DrawNoPoints(QImage& B, const TRect& ViewPort) {
  QPainter p(&B);
  QFont f = p.font();
  f.setBold(true);
  p.setFont(f);
  const QString text = QStringLiteral("No Points");
  const QFontMetrics fm(f);
  // The box is the bold text plus 5 pixels of padding per side; its top-left corner, not its
  // centre, sits at the viewport's centre.
  const int w = fm.horizontalAdvance(text) + 10, h = fm.height() + 10;
  const QRect box(int(ViewPort.Width() / 2), int(ViewPort.Height() / 2), w, h);
  p.fillRect(box, QColor::fromRgba(0xFFFFFF00u));
  p.setPen(QColor::fromRgba(0xFFFF0000u));
  p.drawText(box.adjusted(5, 5, -5, -5), Qt::AlignLeft | Qt::AlignTop, text);
}

void TGPSPointLayer::DrawPathsAndGaps(QImage& B, int Zoom) {
  const map::TPointF off = FOwner->VPOffset();
  // The path colour is passed through SwapRB and made fully opaque; the gap stipple reuses it.
  const uint32_t color = 0xFF000000u | SwapRB(FPathColor);
  // Segments are clipped to the image plus a margin in double precision, so
  // a far point neither overflows nor changes what shows.
  const TClipBox clip = TClipBox::Around(B.width(), B.height(), 16);
  QPainter p(&B);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor::fromRgba(color), 0));
  QPolygonF run;
  run.reserve(kPathBuffer);
  auto flush = [&] {
    if (run.size() >= 2) p.drawPolyline(run);
    run.clear();
  };
  for (int i = 0; i < FPaths.PathCount(); ++i) {
    const TPointList& path = *FPaths.GetPath(i);
    bool havePrev = false;
    TPoint prev;
    for (PGPSPoint pt : path) {
      const TPoint s = ScreenOf(WorldPixel(*pt, Zoom), off);
      // Consecutive points on the same screen pixel add no segment.
      if (havePrev && s == prev) continue;
      if (havePrev) {
        double x1 = double(prev.X), y1 = double(prev.Y), x2 = double(s.X), y2 = double(s.Y);
        // When the start lay outside, clipping moved it to the box edge, so the segment cannot
        // join the previous run and a new run begins.
        const bool startInside = clip.Contains(x1, y1);
        if (ClipSegment(clip, x1, y1, x2, y2)) {
          // A run goes on only while the segment starts where the last one ended.
          if (run.isEmpty() || !startInside || run.back() != QPointF(x1, y1)) {
            flush();
            run.append(QPointF(x1, y1));
          }
          run.append(QPointF(x2, y2));
          // A run of 100 points is drawn and its last point starts the next, so the line stays
          // unbroken.
          if (run.size() >= kPathBuffer) {
            const QPointF last = run.back();
            flush();
            run.append(last);
          }
        } else {
          // A segment wholly outside the clip box ends the current run.
          flush();
        }
      }
      prev = s;
      havePrev = true;
    }
    flush();
  }
  p.end();
  if (FPaths.PathCount() < 2) return;
  // Each gap joins the last point of one path to the first of the next, skipping empty paths; the
  // pattern holds two path-coloured and two zero-alpha entries, and these end points are not
  // clipped here.
  map::TStippleLine gap({color, color, 0x00FFFFFFu, 0x00FFFFFFu}, 0.5);
  for (int i = 0; i + 1 < FPaths.PathCount(); ++i) {
    const TPointList& a = *FPaths.GetPath(i);
    const TPointList& b = *FPaths.GetPath(i + 1);
    if (a.empty() || b.empty()) continue;
    double x1 = double(ScreenOf(WorldPixel(*a.back(), Zoom), off).X);
    double y1 = double(ScreenOf(WorldPixel(*a.back(), Zoom), off).Y);
    double x2 = double(ScreenOf(WorldPixel(*b.front(), Zoom), off).X);
    double y2 = double(ScreenOf(WorldPixel(*b.front(), Zoom), off).Y);
    gap.Line(B, x1, y1, x2, y2);
  }
}

void TGPSPointLayer::Draw(QImage& B, int Zoom, const TRect& ViewPort, const TRectF& ViewPortF) {
  if (FValidPoints.empty()) {
    DrawNoPoints(B, ViewPort);
    return;
  }
  const TRectF vp = ViewPortF.Normalized();
  const map::TCustomTileProvider* provider = FOwner ? FOwner->TileProvider() : nullptr;
  // Without a projection nothing is drawn, while the no-points box above needs none.
  if (!provider || !provider->CMPJ()) return;
  if (FDrawPaths) DrawPathsAndGaps(B, Zoom);

  const map::TPointF off = FOwner->VPOffset();
  auto drawOne = [&](PGPSPoint pt, int index) {
    if (!pt->Visible) return;
    // The viewport is in degrees, longitude across and latitude down, with its right and bottom
    // edges excluded.
    if (!(pt->LonD >= vp.Left && pt->LonD < vp.Right && pt->LatD >= vp.Top && pt->LatD < vp.Bottom)) return;
    const TPoint s = ScreenOf(WorldPixel(*pt, Zoom), off);
    if (OnDrawPoint) {
      OnDrawPoint(this, pt, index, s, B);
    } else {
      FillRectOpaque(B, s.X - 2, s.Y - 2, s.X + 2, s.Y + 2, 0xFF00FF00u);
    }
  };
  // With no draw order points go in draw-list order, highest values last and so on top; otherwise
  // kinds go in the order added and points of unlisted kinds are skipped. The index passed on is
  // the draw-list position in both cases.
  if (FDrawOrder.empty()) {
    for (size_t i = 0; i < FDrawPoints.size(); ++i) drawOne(FDrawPoints[i], int(i));
    return;
  }
  for (int32_t kind : FDrawOrder)
    for (size_t i = 0; i < FDrawPoints.size(); ++i)
      if (FDrawPoints[i]->PointType == kind) drawOne(FDrawPoints[i], int(i));
}

}  // namespace zk::drive
