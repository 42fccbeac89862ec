/*
 * Spherical geometry of the map. The base class derives pixel-per-degree and pixel-per-radian
 * scales from a tile of FTILE_SIZE pixels centred on its origin, and supplies haversine distance
 * and destination-point formulas on a sphere of kEarthRadiusM. TGMapProjection converts degrees to
 * world pixels and back with web Mercator, scaled by 2^zoom.
 */
#include "logview/map/projection.h"

#include <cmath>
#include <numbers>

namespace zk::map {

namespace {
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// Latitudes of about +-89.19 degrees: the poles themselves would be infinite.
constexpr double kSinLimit = 0.9999;
}  // namespace

TCustomMapProjection::TCustomMapProjection() {
  // Longitude 0, latitude 0 lands in the middle of the zoom-0 tile, at (128, 128) for 256 pixels.
  FpixelOrigin = {FTILE_SIZE / 2.0, FTILE_SIZE / 2.0};
  FpixelsPerLonDegree = FTILE_SIZE / 360.0;
  // 256/(2*pi), about 40.74 pixels per radian, scales the Mercator y.
  FpixelsPerLonRadian = FTILE_SIZE / (2 * std::numbers::pi);
}

double TCustomMapProjection::DistanceBetween(double lon1, double lat1, double lon2, double lat2) const {
  const double sdLat = std::sin((lat2 - lat1) * kDegToRad / 2);
  const double sdLon = std::sin((lon2 - lon1) * kDegToRad / 2);
  const double a = sdLat * sdLat + std::cos(lat1 * kDegToRad) * std::cos(lat2 * kDegToRad) * sdLon * sdLon;
  return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * kEarthRadiusM;
}

TPointF TCustomMapProjection::DestinationPoint(double startLat, double startLon, double Bearing,
                                               double Distance) const {
  const double d = Distance / kEarthRadiusM;
  const double phi1 = startLat * kDegToRad;
  const double lambda1 = startLon * kDegToRad;
  // Bearing is used directly as radians, with no degree conversion.
  const double phi2 = std::asin(std::sin(phi1) * std::cos(d) + std::cos(phi1) * std::sin(d) * std::cos(Bearing));
  const double lambda2 = lambda1 + std::atan2(std::sin(Bearing) * std::sin(d) * std::cos(phi1),
                                              std::cos(d) - std::sin(phi1) * std::sin(phi2));
  return {lambda2 * kRadToDeg, phi2 * kRadToDeg};
}

TPointF TGMapProjection::fromLatLngToPoint(double lat, double lng, int zoom) const {
  const double x = FpixelOrigin.X + lng * FpixelsPerLonDegree;
  double s = std::sin(lat * kDegToRad);
  // This order of the two tests sends a NaN latitude to the lower bound.
  if (!(s > -kSinLimit)) s = -kSinLimit;
  if (!(s < kSinLimit)) s = kSinLimit;
  // Mercator y is ln((1+s)/(1-s))/2, negated because world y grows southward; latitude 0 gives s 0
  // and y 128 at zoom 0.
  const double y = FpixelOrigin.Y + 0.5 * std::log((1 + s) / (1 - s)) * -FpixelsPerLonRadian;
  // ldexp gives the exact power of two 2^zoom.
  const double n = std::ldexp(1.0, zoom);
  return {x * n, y * n};
}

TPointF TGMapProjection::fromPointToLatLng(double lat, double lng, int zoom) const {
  const double n = std::ldexp(1.0, zoom);
  const double lon = (lng / n - FpixelOrigin.X) / FpixelsPerLonDegree;
  const double r = (lat / n - FpixelOrigin.Y) / -FpixelsPerLonRadian;
  // Inverse of the Mercator step: 2*atan(e^r) - pi/2, converted back to degrees.
  const double la = (2 * std::atan(std::exp(r)) - std::numbers::pi / 2) * kRadToDeg;
  return {lon, la};
}

}  // namespace zk::map
