#pragma once
// How the log viewer draws a drive-test point: measurement squares coloured
// by the selected signal's map gradient, event rings and the campaign-start
// diamond in their event colours, grown and blue while under the mouse or
// marked. Symbols scale with the zoom (zoom div 4 pixels); below zoom 4 they
// vanish.
#include <QImage>
#include <QPolygonF>
#include <vector>

#include "logview/drive/gps_data.h"
#include "logview/drive/gps_point_layer.h"

namespace zk::drive {

// Outline polygons of the event marks, one per shape and width, made once.
class TPolyPointsCache {
 public:
  enum : int { ptEllipse = 1, ptDiamond = 2 };
  // The outline for a w-wide rectangle (R moved to the origin; its height
  // is not part of the key): an ellipse, or the rectangle turned by 45
  // degrees about its middle. Other types give no points.
  QPolygonF GetPoints(int PolyType, const TRect& R);
  int Count() const { return int(FCache.size()); }

 private:
  struct TPolyEntry {
    int64_t Radius;
    int PolyType;
    QPolygonF Points;
  };
  std::vector<TPolyEntry> FCache;
};

// The colour (TColor) a point is drawn in before it is active or marked.
TColor GPSPointColor(const TDriveContext& ctx, const TGPSPoint& P);
// The value that orders the draw list: the selected signal of a
// measurement, NaN for events and points without values.
double GPSPointValue(const TDriveContext& ctx, const TGPSPoint& P);
// Draws the point's symbol at screen position pos.
void DrawGPSPoint(const TDriveContext& ctx, TPolyPointsCache& cache, const TGPSPointLayer& layer, PGPSPoint P,
                  TPoint pos, int zoom, QImage& B);
// Wires both handlers of a layer to a context and a cache that outlive it.
void BindPointSymbols(TGPSPointLayer& layer, const TDriveContext& ctx, TPolyPointsCache& cache);

}  // namespace zk::drive
