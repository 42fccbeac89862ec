#pragma once
// Points on the earth for the simulated drive and the stations' sites.

namespace zk::sim {

struct GeoPoint {
  double latDeg = 0.0;
  double lonDeg = 0.0;
};

// Great-circle distance in metres.
double GeoDistanceM(const GeoPoint& a, const GeoPoint& b);

}  // namespace zk::sim
