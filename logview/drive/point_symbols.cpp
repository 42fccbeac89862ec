/*
 * Draws one GPS point as a map symbol and chooses its colour. Event kinds take a colour from the
 * context's misc visual values, and measurements take the gradient colour of the selected signal.
 * Active and marked points grow and turn blue. Ring kinds and campaign info are outlined as
 * ellipse or diamond polygons, which TPolyPointsCache builds once per type and width. Other kinds
 * are filled squares written straight into the image. BindPointSymbols captures the context, cache
 * and layer by reference, so all three must outlive the layer's callbacks.
 */
#include "logview/drive/point_symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <cmath>

#include "core/colors.h"
#include "data/meters/gradient.h"
#include "logview/drive/path_clip.h"

namespace zk::drive {

// The key is the type and width only; the height is not part of it, and DrawGPSPoint always passes
// square rects. A type other than ellipse or diamond caches an empty polygon. Polygons are stored
// at the origin.
QPolygonF TPolyPointsCache::GetPoints(int PolyType, const TRect& R) {
  const int64_t w = R.Width();
  for (const TPolyEntry& e : FCache)
    if (e.PolyType == PolyType && e.Radius == w) return e.Points;
  TPolyEntry e{w, PolyType, {}};
  const double h = double(R.Height());
  if (PolyType == ptEllipse) {
    QPainterPath path;
    path.addEllipse(QRectF(0, 0, double(w), h));
    e.Points = path.toFillPolygon();
  } else if (PolyType == ptDiamond) {
    const QPolygonF corners(QRectF(0, 0, double(w), h));
    const QPointF mid(double(w) / 2, h / 2);
    QTransform t;
    t.translate(mid.x(), mid.y());
    // Rotating the box corners a quarter turn's half (π/4) about the centre turns the square into
    // a diamond.
    t.rotateRadians(0.785398);
    t.translate(-mid.x(), -mid.y());
    e.Points = t.map(corners);
  }
  FCache.push_back(e);
  return FCache.back().Points;
}

namespace {

constexpr TColor kLime = 0x00FF00;
constexpr TColor kBlue = 0xFF0000;  // TColor is blue-green-red

bool IsRingKind(int32_t k) {
  return (k >= gpkBandScan && k <= gpkRFLow) || (k >= gpkManualStop && k <= gpkResume);
}

TColor EventColor(const TDriveContext& ctx, int32_t kind) {
  int32_t id = 0;
  switch (kind) {
    case gpkBandScan:
      id = 1000;
      break;
    case gpkAnalyzePI:
      id = 1001;
      break;
    case gpkAnalyzeAF:
      id = 1002;
      break;
    default:
      // Campaign info and the ring kinds share one visual-value id. Measurement kinds keep id 0
      // and are drawn lime.
      if (kind == gpkCampaignInfo || IsRingKind(kind)) id = 1004;
  }
  if (id == 0) return kLime;
  const TVisualValueB* vv = FindVisualValue(ctx.MiscVisualValues, id);
  return vv ? vv->Color : kLime;
}

}  // namespace

TColor GPSPointColor(const TDriveContext& ctx, const TGPSPoint& P) {
  TColor c = EventColor(ctx, P.PointType);
  const TGPSDataObject* d = AsMeasurement(P.Data.get());
  // Without measurement data or a non-empty gradient, the event colour is kept.
  if (!d || !ctx.Gradient || ctx.Gradient->Count() == 0) return c;
  const double v = d->GetValue(ctx.SelectedSignal);
  if (!std::isnan(v)) return ctx.Gradient->Value2Color(v);
  // A NaN value takes the gradient's last entry for BER and its first entry for any other signal.
  const int at = ctx.SelectedSignal == TGPSSignalType::gstBER ? ctx.Gradient->Count() - 1 : 0;
  return ctx.Gradient->GetValue(at)->Color;
}

double GPSPointValue(const TDriveContext& ctx, const TGPSPoint& P) {
  if (!IsMeasurementKind(P.PointType)) return kNaN;
  const TGPSDataObject* d = AsMeasurement(P.Data.get());
  return d ? d->GetValue(ctx.SelectedSignal) : kNaN;
}

void DrawGPSPoint(const TDriveContext& ctx, TPolyPointsCache& cache, const TGPSPointLayer& layer, PGPSPoint P,
                  TPoint pos, int zoom, QImage& B) {
  if (!P) return;
  // e is a quarter of the zoom. At zoom 16, e is 4 and the square is 8 pixels; being active and
  // being marked each add e on every side, so a point that is both spans 24 pixels.
  const int64_t e = zoom / 4;
  TColor color = GPSPointColor(ctx, *P);
  TRect r{pos.X - e, pos.Y - e, pos.X + e, pos.Y + e};
  auto grow = [&r](int64_t d) { r = {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d}; };
  if (layer.isActive(P)) {
    grow(e);
    color = kBlue;
  }
  if (layer.isMarked(P)) {
    grow(e);
    color = kBlue;
  }
  // The alpha is forced to 0xFF, so both the pen and FillRectOpaque draw an opaque colour.
  const uint32_t argb = 0xFF000000u | SwapRB(color);
  const int kind = P->PointType;
  if (IsRingKind(kind) || kind == gpkCampaignInfo) {
    int type;
    if (kind == gpkCampaignInfo) {
      // Diamonds grow by half of e and ellipses by e, on top of any growth for active or marked.
      grow(e / 2);
      type = TPolyPointsCache::ptDiamond;
    } else {
      grow(e);
      type = TPolyPointsCache::ptEllipse;
    }
    QPolygonF poly = cache.GetPoints(type, r);
    if (poly.isEmpty()) return;
    // GetPoints returns a copy, so moving it onto the rect leaves the cached origin polygon
    // unchanged.
    poly.translate(double(r.Left), double(r.Top));
    QPainter p(&B);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor::fromRgba(argb), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(poly, Qt::WindingFill);
    return;
  }
  FillRectOpaque(B, r.Left, r.Top, r.Right, r.Bottom, argb);
}

void BindPointSymbols(TGPSPointLayer& layer, const TDriveContext& ctx, TPolyPointsCache& cache) {
  layer.OnDrawPoint = [&ctx, &cache, &layer](map::TCustomMapLayer*, PGPSPoint PT, int, TPoint pos,
                                             QImage& B) {
    DrawGPSPoint(ctx, cache, layer, PT, pos, layer.Owner() ? layer.Owner()->Zoom() : 0, B);
  };
  // This gives NaN for a non-measurement kind or when there is no measurement data.
  layer.OnGetPointValue = [&ctx](TGPSPointLayer*, PGPSPoint PT, double& v) { v = GPSPointValue(ctx, *PT); };
}

}  // namespace zk::drive
