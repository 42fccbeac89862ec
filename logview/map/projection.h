#pragma once
// Geographic coordinates to world pixels of a square tile pyramid and back,
// and great-circle distances on a sphere of 6371 km.
#include "logview/map/map_types.h"

namespace zk::map {

class TCustomMapProjection {
 public:
  TCustomMapProjection();
  virtual ~TCustomMapProjection() = default;

  virtual int TileSize() const { return FTILE_SIZE; }
  virtual int YDir() const { return 1; }

  // World pixel of (lat, lng) in degrees at zoom.
  virtual TPointF fromLatLngToPoint(double lat, double lng, int zoom) const = 0;
  // Geographic point (X = longitude) of a world pixel. The first argument is
  // the pixel's y and the second its x: the names are historical.
  virtual TPointF fromPointToLatLng(double lat, double lng, int zoom) const = 0;
  TPointF fromPointToLatLng(const TPointF& pnt, int zoom) const { return fromPointToLatLng(pnt.Y, pnt.X, zoom); }

  // Haversine distance in metres; longitude first in each pair.
  virtual double DistanceBetween(double lon1, double lat1, double lon2, double lat2) const;
  // The point Distance metres from the start along Bearing, in radians
  // clockwise from north.
  virtual TPointF DestinationPoint(double startLat, double startLon, double Bearing, double Distance) const;

 protected:
  int FTILE_SIZE = 256;
  TPointF FpixelOrigin;
  double FpixelsPerLonDegree = 0;
  double FpixelsPerLonRadian = 0;
};

// Spherical web Mercator with 256-pixel tiles.
class TGMapProjection final : public TCustomMapProjection {
 public:
  TPointF fromLatLngToPoint(double lat, double lng, int zoom) const override;
  using TCustomMapProjection::fromPointToLatLng;
  TPointF fromPointToLatLng(double lat, double lng, int zoom) const override;
};

inline constexpr double kEarthRadiusM = 6371000.0;

}  // namespace zk::map
